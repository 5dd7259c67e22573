/*
 * Runs GlobalStorage against a real registry key, a real JSON file and a real named mutex. The
 * fixture redirects the current user's hive and makes a temporary profile folder; each test then
 * builds its own storage object, with the constructor argument choosing between registry and
 * fallback file. Results are checked through Get and also by reading the registry or the file
 * directly, so a mistake shared by Set and Get cannot pass unnoticed.
 */
#include "desktop/common/autoupdate/updatechecker/globalstorage_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/waitable_event.h"
#include "base/values.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/service/product_names.h"

namespace autoupdate {
namespace {

// The current user's hive is redirected to a scratch key for each test, so
// that the product's key starts out missing and nothing of the real one is
// touched.
constexpr wchar_t kScratchKey[] = L"Software\\TarnaTests\\GlobalStorage";

class GlobalStorageTest : public testing::Test {
 protected:
  // Leftovers of an interrupted run are deleted first, so each test starts with an empty hive.
  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, scratch_.Receive(), nullptr),
              ERROR_SUCCESS);
    // From here on HKEY_CURRENT_USER means the scratch key in this process. The key has to be
    // created before this, while its path still resolves in the real hive.
    ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, scratch_.get()), ERROR_SUCCESS);
    ASSERT_TRUE(profile_.CreateUniqueTempDir());
    // Must be the name that Init appends to the profile folder, or the tests would look at a
    // different file.
    fallback_ = profile_.GetPath().Append(L"au_global_storage");
  }

  // The redirection is undone first: under it, the scratch path would be looked up inside the
  // scratch key itself and the deletion would miss. The handle is closed before the deletion
  // because a deleted key lingers while a handle to it is open.
  void TearDown() override {
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    scratch_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
  }

  // A failure to open for whatever reason counts as a missing key.
  bool ProductKeyExists() {
    base::win::RegKey key;
    return key.Open(HKEY_CURRENT_USER, installer::GetProductRegistryKey().c_str(), KEY_READ) ==
           ERROR_SUCCESS;
  }

  // The text of a value of the product's key as another reader sees it,
  // without the terminator that some systems add to what is written without
  // one; empty when there is none.
  std::wstring StoredText(const char* name) {
    base::win::RegKey key;
    std::vector<uint8_t> data;
    DWORD type = REG_NONE;
    if (key.Open(HKEY_CURRENT_USER, installer::GetProductRegistryKey().c_str(), KEY_READ) !=
            ERROR_SUCCESS ||
        key.ReadValue(base::ASCIIToWide(name).c_str(), &data, &type) != ERROR_SUCCESS)
      return std::wstring();
    // The data is read as UTF-16, although the store writes through the ANSI call, because Windows
    // converts REG_SZ text on the way in. The 7 characters of "abc-123" come back as 14 bytes,
    // plus 2 if a terminator was added.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

  // Stores exactly the bytes given, so the caller decides whether a terminator is among them.
  // Creates the product's key when it is missing.
  void WriteRegistryBytes(const char* name, std::string_view bytes) {
    base::win::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, installer::GetProductRegistryKey().c_str(), 0,
                                nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        ::RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
  }

  // The "GS" dictionary of the fallback file, as JSON text of its own.
  std::string FallbackEntries() {
    std::string text;
    // The bracketed results tell a missing file from a file without a usable dictionary.
    if (!base::ReadFileToString(fallback_, &text)) return "(no file)";
    std::optional<base::Value> document = base::JSONReader::Read(text);
    const base::DictionaryValue* entries = nullptr;
    if (!document || !document->is_dict() ||
        !document->GetDict().GetDictionaryWithoutPathExpansion("GS", &entries))
      return "(no GS)";
    std::string result;
    // A dictionary of {"UUID":"a","count":5} gives "UUID=a;count=?;": a value that is not text
    // still shows its name, so its survival can be checked.
    for (const auto& [name, value] : *entries)
      result += name + "=" + (value.is_string() ? value.GetString() : "?") + ";";
    return result;
  }

  base::win::ScopedRegKey scratch_;
  base::ScopedTempDir profile_;
  base::FilePath fallback_;
};

TEST_F(GlobalStorageTest, RegistryValuesRoundTripWhateverTheirTerminator) {
  GlobalStorage storage(false);
  storage.Init(profile_.GetPath());
  EXPECT_FALSE(storage.uses_fallback());

  ASSERT_EQ(storage.Set("UUID", "abc-123"), GlobalStorage::kSuccess);
  EXPECT_EQ(StoredText("UUID"), L"abc-123");
  std::string value;
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "abc-123");

  // As the browser's updater writes it.
  WriteRegistryBytes("Other", std::string_view("xyz\0", 4));
  EXPECT_EQ(storage.Get("Other", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "xyz");

  ASSERT_EQ(storage.Set("UUID", ""), GlobalStorage::kSuccess);
  EXPECT_EQ(StoredText("UUID"), L"");
  // Filled beforehand, so an empty result proves that Get cleared the string and did not merely
  // leave it alone.
  value = "stale";
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(base::PathExists(fallback_));

  value = "stale";
  // The output is cleared even when the arguments are refused.
  EXPECT_EQ(storage.Get("", &value), GlobalStorage::kBadArgument);
  EXPECT_EQ(value, "");
  EXPECT_EQ(storage.Get("UUID", nullptr), GlobalStorage::kBadArgument);
  EXPECT_EQ(storage.Set("", "x"), GlobalStorage::kBadArgument);
}

// Init is not called, so no fallback file comes into play. Deletion opens the key without creating
// it and takes "not found" as success, whereas storing a value would create the key.
TEST_F(GlobalStorageTest, DeletingWithoutTheProductKeySucceedsAndCreatesNothing) {
  GlobalStorage storage(false);
  EXPECT_EQ(storage.Set("UUID", ""), GlobalStorage::kSuccess);
  std::string value;
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(ProductKeyExists());
}

TEST_F(GlobalStorageTest, CopyOnlyInstallationKeepsItsValuesInTheProfileOnly) {
  GlobalStorage storage(true);
  storage.Init(profile_.GetPath());
  EXPECT_TRUE(storage.uses_fallback());

  ASSERT_EQ(storage.Set("UUID", "abc"), GlobalStorage::kSuccess);
  // The dot must stay part of the name. Were it taken as a path, the file would hold a dictionary
  // "with" containing "dot", and the listing below would show "with=?;".
  ASSERT_EQ(storage.Set("with.dot", "kept whole"), GlobalStorage::kSuccess);
  // The file can be read at once because Set returns only after the fallback store has committed
  // and its thread has stopped.
  EXPECT_EQ(FallbackEntries(), "UUID=abc;with.dot=kept whole;");
  std::string value;
  EXPECT_EQ(storage.Get("with.dot", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "kept whole");

  ASSERT_EQ(storage.Set("UUID", ""), GlobalStorage::kSuccess);
  EXPECT_EQ(FallbackEntries(), "with.dot=kept whole;");
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(ProductKeyExists());
}

// "GS" is present but is a string, so Get reports failure instead of a missing entry, and Set
// refuses to replace it.
TEST_F(GlobalStorageTest, BrokenFallbackFileFailsWithoutBeingOverwritten) {
  const std::string broken = R"({"GS":"not a dictionary"})";
  ASSERT_TRUE(base::WriteFile(fallback_, broken));
  GlobalStorage storage(true);
  storage.Init(profile_.GetPath());

  std::string value;
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kFailure);
  EXPECT_EQ(storage.Set("UUID", "abc"), GlobalStorage::kFailure);
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(fallback_, &text));
  // Compared byte for byte, so even a rewrite of the same content with other spacing would be
  // noticed.
  EXPECT_EQ(text, broken);
}

TEST_F(GlobalStorageTest, FallbackValuesMoveIntoTheRegistryOnceAndBothStayCurrent) {
  ASSERT_TRUE(base::WriteFile(fallback_, R"({"GS":{"UUID":"from file","count":5}})"));
  GlobalStorage storage(false);
  // The file exists and the registry is the store, so Init copies the entries through Set.
  storage.Init(profile_.GetPath());

  EXPECT_EQ(StoredText("UUID"), L"from file");
  EXPECT_EQ(StoredText("count"), L"") << "only text values are copied";

  ASSERT_EQ(storage.Set("UUID", "renewed"), GlobalStorage::kSuccess);
  EXPECT_EQ(StoredText("UUID"), L"renewed");
  // Set still updates the file because it exists. It changes a clone of the whole dictionary,
  // which is why the number under "count" is kept.
  EXPECT_EQ(FallbackEntries(), "UUID=renewed;count=?;");

  // Once the registry holds the values, the file is not copied again.
  WriteRegistryBytes("UUID", "changed by the updater");
  // The last Set succeeded in the registry, so this Init skips the copy; otherwise "renewed" from
  // the file would overwrite the updater's value.
  storage.Init(profile_.GetPath());
  EXPECT_EQ(StoredText("UUID"), L"changed by the updater");
}

TEST_F(GlobalStorageTest, AnotherHolderOfTheMutexMakesTheStoreBusy) {
  GlobalStorage storage(false);
  // Also creates the mutex, whose handle the storage object keeps open. The value is what the last
  // check expects to find again.
  ASSERT_EQ(storage.Set("UUID", "abc"), GlobalStorage::kSuccess);

  // A named mutex belongs to a thread, so a second thread stands in for the
  // browser's updater.
  using base::WaitableEvent;
  WaitableEvent held(WaitableEvent::ResetPolicy::MANUAL, WaitableEvent::InitialState::NOT_SIGNALED);
  WaitableEvent release(WaitableEvent::ResetPolicy::MANUAL,
                        WaitableEvent::InitialState::NOT_SIGNALED);
  std::thread updater([&] {
    // The mutex exists already, so creating it does not take it.
    base::win::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, L"tauc_registry_mutex"));
    ::WaitForSingleObject(mutex.get(), INFINITE);
    // Signalled only once the mutex is owned, so the calls on the main thread are sure to meet a
    // held mutex.
    held.Signal();
    release.Wait();
    ::ReleaseMutex(mutex.get());
  });
  held.Wait();
  std::string value = "stale";
  // These checks do not end the test on failure: returning early would destroy a thread that has
  // not been joined, which terminates the process.
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kBusy);
  EXPECT_EQ(value, "");
  EXPECT_EQ(storage.Set("UUID", "other"), GlobalStorage::kBusy);
  release.Signal();
  updater.join();

  // The join guarantees that the mutex has been released. The old value shows that the refused Set
  // changed nothing.
  EXPECT_EQ(storage.Get("UUID", &value), GlobalStorage::kSuccess);
  EXPECT_EQ(value, "abc");
}

}  // namespace
}  // namespace autoupdate
