// Both integrity checks against files whose digests are published test
// vectors, so a wrong digest, byte order or encoding shows at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/base64.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_error_text.h"
#include "desktop/windows/installer/checksum_checker/checksum_checker.h"
#include "desktop/windows/installer/checksum_checker/file_hash.h"

namespace installer {
namespace {

constexpr char kAbcSha256[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kAbcSha1Base64[] = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";
// A million 'a': more than one read piece, and a standard SHA-1 vector.
constexpr char kMillionASha1Hex[] = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";

class ChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUniqueTempDir()); }

  base::FilePath Write(const wchar_t* name, const std::string& data) {
    base::FilePath path = dir_.GetPath().Append(name);
    EXPECT_TRUE(base::WriteFile(path, data));
    return path;
  }

  base::ScopedTempDir dir_;
};

TEST_F(ChecksumTest, MatchesOnlyTheExactLowercaseText) {
  const base::FilePath file = Write(L"abc", "abc");
  std::string actual;
  int length = -1;
  EXPECT_TRUE(CheckChecksum(file, kAbcSha256, nullptr, &actual, &length));
  EXPECT_EQ(kAbcSha256, actual);
  EXPECT_EQ(3, length);

  base::DictionaryValue mismatch;
  std::string upper = base::ToUpperASCII(kAbcSha256);
  EXPECT_FALSE(CheckChecksum(file, upper, &mismatch, &actual, &length));
  std::string text;
  ASSERT_TRUE(mismatch.GetString("detail", &text));
  EXPECT_EQ("Checksum mismatch", text);
  ASSERT_TRUE(mismatch.GetString("expected_checksum", &text));
  EXPECT_EQ(upper, text);
  ASSERT_TRUE(mismatch.GetString("actual_checksum", &text));
  EXPECT_EQ(kAbcSha256, text);
}

TEST_F(ChecksumTest, MismatchShowsBothEndsOfTheFile) {
  struct Case {
    size_t length;
    size_t sample;
  } cases[] = {{30, 30}, {1000, 50}};
  for (const Case& c : cases) {
    std::string data;
    for (size_t i = 0; i < c.length; ++i) data.push_back(static_cast<char>(i * 7));
    base::DictionaryValue mismatch;
    std::string actual;
    int length = 0;
    EXPECT_FALSE(CheckChecksum(Write(L"sample", data), "00", &mismatch, &actual, &length));
    auto upper_hex = [](std::string_view bytes) {
      return base::ToUpperASCII(base::HexEncodeLower(bytes.data(), bytes.size()));
    };
    std::string start, end;
    int recorded_length = 0;
    ASSERT_TRUE(mismatch.GetString("file_start", &start));
    ASSERT_TRUE(mismatch.GetString("file_end", &end));
    ASSERT_TRUE(mismatch.GetInteger("file_length", &recorded_length));
    EXPECT_EQ(static_cast<int>(c.length), recorded_length);
    EXPECT_EQ(upper_hex(std::string_view(data).substr(0, c.sample)), start) << c.length;
    EXPECT_EQ(upper_hex(std::string_view(data).substr(c.length - c.sample)), end) << c.length;
  }
}

TEST_F(ChecksumTest, UnreadableFileLeavesOnlyTheDetail) {
  base::DictionaryValue mismatch;
  mismatch.SetString("stale", "from an earlier call");
  std::string actual = "stale";
  int length = 7;
  EXPECT_FALSE(
      CheckChecksum(dir_.GetPath().Append(L"missing"), kAbcSha256, &mismatch, &actual, &length));
  EXPECT_EQ(1u, mismatch.size());
  std::string detail;
  ASSERT_TRUE(mismatch.GetString("detail", &detail));
  EXPECT_EQ("Unable to read the file", detail);
  EXPECT_TRUE(actual.empty());
  EXPECT_EQ(0, length);
}

TEST_F(ChecksumTest, FileHashComparesBase64Sha1) {
  const base::FilePath file = Write(L"abc", "abc");
  InstallerError error;
  EXPECT_TRUE(CheckFileHash(file, kAbcSha1Base64, &error));
  EXPECT_FALSE(error.failed());

  EXPECT_FALSE(CheckFileHash(file, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", &error));
  EXPECT_EQ(kResultFailed, error.code);
  EXPECT_EQ(file.value(), error.path);
  EXPECT_EQ(file.AsUTF8Unsafe() + " hash doesn't match: AAAAAAAAAAAAAAAAAAAAAAAAAAA= vs. " +
                kAbcSha1Base64,
            error.message);

  const base::FilePath missing = dir_.GetPath().Append(L"missing");
  EXPECT_FALSE(CheckFileHash(missing, kAbcSha1Base64, &error));
  EXPECT_EQ(missing.value(), error.path);
  EXPECT_EQ("Failed to read " + missing.AsUTF8Unsafe() + ": " +
                base::win::GetWindowsErrorText(ERROR_FILE_NOT_FOUND),
            error.message);
}

// The fallback must give the system library's digest, for a file that takes
// several reads and for an empty one.
TEST_F(ChecksumTest, SystemAndBuiltinSha1Agree) {
  struct Case {
    std::string data;
    std::string expected_hex;
  } cases[] = {{std::string(1000000, 'a'), kMillionASha1Hex},
               {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"}};
  for (const Case& c : cases) {
    const base::FilePath file = Write(L"data", c.data);
    for (auto compute : {internal::ComputeSha1WithSystemLibrary, internal::ComputeSha1Builtin}) {
      base::win::ScopedFileHandle handle(::CreateFileW(
          file.value().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(handle.is_valid());
      Sha1Digest digest{};
      ASSERT_TRUE(compute(handle.get(), &digest));
      EXPECT_EQ(c.expected_hex, base::HexEncodeLower(digest.data(), digest.size()));
    }
    Sha1Digest digest{};
    ASSERT_TRUE(ComputeFileSha1(file, &digest));
    EXPECT_EQ(c.expected_hex, base::HexEncodeLower(digest.data(), digest.size()));
  }
}

}  // namespace
}  // namespace installer
