/*
 * Reads real files through the deserializer and checks that each kind of failure gives its own
 * code. The fixture makes one folder per process, Write() fills it and notes each file, and
 * TearDown() deletes the noted files and then the folder. A file made without Write() would keep
 * the folder from being removed.
 */
#include "base/json/json_file_value_deserializer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/json/json_reader.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

class JSONFileValueDeserializerTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, ::GetTempPathW(MAX_PATH, temp));
    // The process id keeps test processes that run side by side apart. A folder left behind under
    // the same id is used again.
    folder_ = FilePath(temp).Append(L"json_deserializer_test_" +
                                    std::to_wstring(::GetCurrentProcessId()));
    ASSERT_TRUE(::CreateDirectoryW(folder_.value().c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
  }
  void TearDown() override {
    for (const FilePath& file : written_) ::DeleteFileW(file.value().c_str());
    ::RemoveDirectoryW(folder_.value().c_str());
  }

  FilePath Write(std::wstring_view name, std::string_view contents) {
    FilePath path = folder_.Append(name);
    win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()),
                            &written, nullptr));
    written_.push_back(path);
    return path;
  }

  FilePath folder_;
  std::vector<FilePath> written_;
};

TEST_F(JSONFileValueDeserializerTest, ReadsAFileAndTellsFileErrorsFromSyntaxErrors) {
  // The text begins with a UTF-8 byte order mark, which must not count as a syntax error.
  FilePath good = Write(L"good.json", "\xEF\xBB\xBF{\"a\": {\"b\": 1}}");
  FilePath bad = Write(L"bad.json", "{\"a\": ");
  FilePath locked = Write(L"locked.json", "{}");
  // Share mode 0 makes the deserializer's own open fail with ERROR_SHARING_VIOLATION. The handle
  // must live through the loop below; it closes when the test body ends, before TearDown() deletes
  // the file.
  win::ScopedFileHandle exclusive(::CreateFileW(locked.value().c_str(), GENERIC_READ, 0, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(exclusive.is_valid());

  int code = -1;
  std::string message;
  std::optional<Value> value = JSONFileValueDeserializer(good).Deserialize(&code, &message);
  ASSERT_TRUE(value);
  int b = 0;
  // The dotted path reaches "b" inside the dictionary stored under "a".
  EXPECT_TRUE(value->GetDict().GetInteger("a.b", &b));
  EXPECT_EQ(1, b);

  // The two missing paths fail with different Win32 errors, ERROR_FILE_NOT_FOUND and
  // ERROR_PATH_NOT_FOUND, which share one code.
  struct {
    FilePath path;
    int code;
  } const kFailures[] = {
      {bad, JSONReader::JSON_SYNTAX_ERROR},
      {folder_.Append(L"missing.json"), JSONFileValueDeserializer::JSON_NO_SUCH_FILE},
      {folder_.Append(L"no_folder\\x.json"), JSONFileValueDeserializer::JSON_NO_SUCH_FILE},
      {locked, JSONFileValueDeserializer::JSON_FILE_LOCKED},
      // Opening a folder as a file is refused as access denied.
      {folder_, JSONFileValueDeserializer::JSON_ACCESS_DENIED},
  };
  for (const auto& failure : kFailures) {
    // Cleared so that text from the case before cannot satisfy the check for a message.
    message.clear();
    EXPECT_FALSE(JSONFileValueDeserializer(failure.path).Deserialize(&code, &message));
    EXPECT_EQ(failure.code, code) << failure.path.AsUTF8Unsafe();
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
}  // namespace base
