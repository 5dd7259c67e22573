// The version rule over a version reader that reports what a test wants, and
// the legacy route through a package's own setup.exe.
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts_impl.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/utils/file_version_utils.h"

namespace installer {
namespace {

constexpr char kBuildVersion[] = "2830.34";
constexpr char kStream[] = "Steady";

// Answers with a fixed version; an empty one means "no version data".
class FixedVersion : public FileVersionUtils {
 public:
  FixedVersion(std::string version, std::string stream, bool from_file)
      : version_(std::move(version)), stream_(std::move(stream)), from_file_(from_file) {}
  bool GetVersionFromFile(const base::FilePath& file, base::Version* version,
                          base::Version* internal, std::string* stream) override {
    return from_file_ && Answer(version, internal, stream);
  }
  bool GetVersionFromExe(const base::FilePath& executable, base::Version* version,
                         base::Version* internal, std::string* stream) override {
    seen_executable = base::PathExists(executable);
    return Answer(version, internal, stream);
  }
  bool seen_executable = false;

 private:
  bool Answer(base::Version* version, base::Version* internal, std::string* stream) {
    *version = base::Version(version_);
    if (!ToInternalVersion(*version, internal)) return false;
    if (stream) *stream = stream_;
    return true;
  }
  std::string version_;
  std::string stream_;
  bool from_file_;
};

class PartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallerError::CreateForCurrentThread();
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
  }
  void TearDown() override { InstallerError::DestroyForCurrentThread(); }

  base::ScopedTempDir dir_;
};

TEST_F(PartsTest, PackageMustBeNoOlderAndOfTheSameStream) {
  struct Case {
    const char* version;
    const char* stream;
    bool accepted;
    const char* reason;
  } cases[] = {
      {"51.0.2830.34", kStream, true, ""},
      {"52.0.2831.1", kStream, true, ""},
      {"51.0.2830.33", kStream, false, "Downloaded item is older than the installer"},
      {"51.0.2830.34", "Vesper", false,
       "Downloaded item is of a different stream than the installer"},
  };
  PayloadManagerImpl downloaded(test::TestPayload(L"plain.exe"));
  for (const Case& c : cases) {
    InstallerError::GetForCurrentThread()->message.clear();
    PackageFetcherPartsImpl parts(std::make_unique<FixedVersion>(c.version, c.stream, true),
                                  std::make_unique<LzmaUtil>(), kBuildVersion, kStream, "");
    EXPECT_EQ(c.accepted,
              parts.CheckMainComponentVersion(dir_.GetPath().Append(L"pkg"), downloaded))
        << c.version;
    if (!c.accepted) {
      EXPECT_EQ(std::string(c.reason) +
                    "\nFailed the version check\nMain component version "
                    "check failed",
                InstallerError::GetForCurrentThread()->message);
    }
  }
  // The installer's own package is taken as it is.
  PayloadManagerImpl embedded(test::TestPayload(L"full.exe"));
  PackageFetcherPartsImpl parts(std::make_unique<FixedVersion>("1.0.1.0", "Vesper", true),
                                std::make_unique<LzmaUtil>(), kBuildVersion, kStream, "");
  EXPECT_TRUE(parts.CheckMainComponentVersion(dir_.GetPath().Append(L"pkg"), embedded));
}

// Without a version resource the package's own setup.exe is asked, and the
// version it gives is left beside the package for the backend.
TEST_F(PartsTest, PackageWithoutVersionDataIsJudgedByItsSetup) {
  const base::FilePath package = dir_.GetPath().Append(kPackageFileName);
  ASSERT_TRUE(base::CopyFile(test::TestPayload(L"setup_package.7z"), package));
  auto versions = std::make_unique<FixedVersion>("51.0.2830.40", kStream, false);
  FixedVersion* seen = versions.get();
  PayloadManagerImpl downloaded(test::TestPayload(L"plain.exe"));
  PackageFetcherPartsImpl parts(std::move(versions), std::make_unique<LzmaUtil>(), kBuildVersion,
                                kStream, "");
  ASSERT_TRUE(parts.CheckMainComponentVersion(package, downloaded));
  EXPECT_TRUE(seen->seen_executable);
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(dir_.GetPath().Append(kPackageVersionFileName), &text));
  EXPECT_EQ("51.0.2830.40", text);
  EXPECT_FALSE(base::PathExists(dir_.GetPath().Append(L"setup.exe")));
}

TEST_F(PartsTest, VersionOverrideLowersTheBoundOnlyWithinReach) {
  struct Case {
    const char* override_text;
    const char* bound;
  } cases[] = {{"", "2830.34"},
               {"2800.1", "2800.1"},
               {"2780.0", "2780.0"},
               {"2779.9", "2830.34"},
               {"2800.", "2830.34"}};
  for (const Case& c : cases) {
    PackageFetcherPartsImpl parts(std::make_unique<FixedVersion>("", "", false),
                                  std::make_unique<LzmaUtil>(), kBuildVersion, kStream,
                                  c.override_text);
    EXPECT_EQ(c.bound, parts.lower_bound().GetString()) << c.override_text;
  }
}

TEST_F(PartsTest, MarkerFilesOfTheUnpackFolder) {
  PackageFetcherPartsImpl parts(std::make_unique<FixedVersion>("", "", false),
                                std::make_unique<LzmaUtil>(), kBuildVersion, kStream, "");
  const base::FilePath folder = dir_.GetPath();
  parts.WriteServerTrackingData(folder, "");
  EXPECT_FALSE(base::PathExists(folder.Append(kServerTrackingDataFileName)));
  parts.WriteServerTrackingData(folder, "blob");
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(folder.Append(kServerTrackingDataFileName), &text));
  EXPECT_EQ("blob", text);

  ASSERT_TRUE(parts.WriteReadyMarker(folder));
  int64_t size = -1;
  ASSERT_TRUE(base::GetFileSize(folder.Append(kReadyMarkerFileName), &size));
  EXPECT_EQ(0, size);
  EXPECT_FALSE(parts.WriteReadyMarker(folder.Append(L"missing")));
  EXPECT_EQ("Cannot write the package ready marker.",
            InstallerError::GetForCurrentThread()->message);
}

}  // namespace
}  // namespace installer
