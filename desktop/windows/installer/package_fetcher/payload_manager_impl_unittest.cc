// The reader against real host executables carrying each kind of trailer,
// signed and unsigned, and damaged ones.
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"

namespace installer {
namespace {

using test::TestPackage;
using test::TestPayload;

constexpr char kTracking[] = R"({"utm":{"source":"payload-test"}})";

std::string ReadFile(const base::FilePath& path) {
  std::string contents;
  EXPECT_TRUE(base::ReadFileToString(path, &contents)) << path.AsUTF8Unsafe();
  return contents;
}

TEST(PayloadManagerTest, ClassifiesEveryKindOfTrailer) {
  const std::string package = ReadFile(TestPackage());
  struct Case {
    const wchar_t* file;
    PayloadType type;
    std::string payload;
  } cases[] = {
      {L"plain.exe", kPayloadNone, ""},
      {L"tracking.exe", kPayloadTrackingData, kTracking},
      {L"full.exe", kPayloadFullPackage, package},
      {L"huge_length.exe", kPayloadNone, ""},
      {L"not_an_image.exe", kPayloadCorrupted, ""},
      // Signed after the package was appended: the signature covers it.
      {L"signed_full_inside.exe", kPayloadFullPackage, package},
      // Appended behind the certificate table: anyone could have put it there.
      {L"signed_full_outside.exe", kPayloadNone, ""},
      {L"signed_tracking_outside.exe", kPayloadTrackingData, kTracking},
      {L"signed_directory_past_end.exe", kPayloadCorrupted, ""},
      {L"missing.exe", kPayloadNone, ""},
  };
  for (const Case& c : cases) {
    PayloadManagerImpl manager(TestPayload(c.file));
    EXPECT_EQ(c.type, manager.GetPayloadType()) << c.file;
    EXPECT_EQ(c.payload, manager.GetPayload()) << c.file;
  }
  EXPECT_STREQ("corrupted", PayloadTypeToString(kPayloadCorrupted));
  EXPECT_STREQ("", PayloadTypeToString(5));
}

TEST(PayloadManagerTest, TooShortForTheHeadersIsCorrupted) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  // An image signature with nothing behind it, and a new-header offset that
  // points past the end.
  for (const std::string& bytes : {std::string("MZ"), std::string("MZ") + std::string(58, '\0') +
                                                          std::string("\xF0\xFF\xFF\x7F", 4)}) {
    const base::FilePath file = dir.GetPath().Append(L"short.exe");
    ASSERT_TRUE(base::WriteFile(file, bytes));
    EXPECT_EQ(kPayloadCorrupted, PayloadManagerImpl(file).GetPayloadType()) << bytes.size();
  }
}

TEST(PayloadManagerTest, WritesThePayloadByteForByte) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath out = dir.GetPath().Append(L"tarna_package");

  // A file already there is replaced, not added to.
  ASSERT_TRUE(base::WriteFile(out, std::string(100000, 'x')));
  for (const wchar_t* name : {L"full.exe", L"signed_full_inside.exe"}) {
    PayloadManagerImpl manager(TestPayload(name));
    ASSERT_TRUE(manager.WritePayloadToFile(out)) << name;
    EXPECT_EQ(ReadFile(TestPackage()), ReadFile(out)) << name;
  }

  PayloadManagerImpl tracking(TestPayload(L"tracking.exe"));
  tracking.SetPayload("from the command line");
  EXPECT_EQ(kPayloadExternalTrackingData, tracking.GetPayloadType());
  EXPECT_EQ("from the command line", tracking.GetPayload());
  ASSERT_TRUE(tracking.WritePayloadToFile(out));
  EXPECT_EQ("from the command line", ReadFile(out));

  for (const wchar_t* name : {L"plain.exe", L"not_an_image.exe"}) {
    EXPECT_FALSE(PayloadManagerImpl(TestPayload(name)).WritePayloadToFile(out)) << name;
  }
}

// A destination that another process holds open is reported as a failure
// and left as it was: the writer opens the file for itself alone.
TEST(PayloadManagerTest, ADestinationHeldByAnotherProcessIsNotWritten) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath out = temp.GetPath().Append(L"package");
  ASSERT_TRUE(base::WriteFile(out, "x"));
  base::win::ScopedFileHandle holder(::CreateFileW(out.value().c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.is_valid());
  PayloadManagerImpl manager(TestPayload(L"full.exe"));
  ASSERT_EQ(kPayloadFullPackage, manager.GetPayloadType());

  EXPECT_FALSE(manager.WritePayloadToFile(out));
  holder.reset();
  std::string kept;
  ASSERT_TRUE(base::ReadFileToString(out, &kept));
  EXPECT_EQ(kept, "x");
}

}  // namespace
}  // namespace installer
