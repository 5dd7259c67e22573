#include "desktop/windows/installer/service/default_install_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/product_names.h"

namespace installer {
namespace {

base::FilePath ProductFolderName() {
  return base::FilePath(base::UTF8ToWide(branding::GetVisibleProductName()));
}

class DefaultInstallFolderRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_EQ(ERROR_SUCCESS,
              key_.Create(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_ALL_ACCESS));
    stream_value_ = L"Last " + base::UTF8ToWide(branding::GetStreamName()) + L" Install Path";
    x64_value_ = stream_value_ + L" x64";
    DeleteValues();
  }
  void TearDown() override { DeleteValues(); }

  void DeleteValues() {
    key_.DeleteValue(stream_value_.c_str());
    key_.DeleteValue(x64_value_.c_str());
  }

  base::ScopedTempDir temp_;
  base::win::RegKey key_;
  std::wstring stream_value_;
  std::wstring x64_value_;
};

TEST_F(DefaultInstallFolderRegistryTest, RemembersOnlyExistingAbsoluteFolders) {
  struct {
    std::wstring value;
    std::wstring expected;
  } const kCases[] = {
      {temp_.GetPath().value() + L"\\", temp_.GetPath().value()},
      {temp_.GetPath().Append(L"gone").value(), L""},
      {L"relative\\folder", L""},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(ERROR_SUCCESS, key_.WriteValue(stream_value_.c_str(), c.value.c_str()));
    EXPECT_EQ(c.expected, ReadLastInstallPath(kArchitectureX86).value()) << c.value;
  }
  key_.DeleteValue(stream_value_.c_str());
  EXPECT_TRUE(ReadLastInstallPath(kArchitectureX86).empty());
}

TEST_F(DefaultInstallFolderRegistryTest, TheX64ValueIsReadOnlyFor64BitPackages) {
  base::FilePath other;
  ASSERT_TRUE(base::CreateTemporaryDirInDir(temp_.GetPath(), L"x64", &other));
  ASSERT_EQ(ERROR_SUCCESS, key_.WriteValue(x64_value_.c_str(), other.value().c_str()));
  EXPECT_TRUE(ReadLastInstallPath(kArchitectureX86).empty());
  EXPECT_EQ(other, ReadLastInstallPath(kArchitectureX64));
  ASSERT_EQ(ERROR_SUCCESS, key_.WriteValue(stream_value_.c_str(), temp_.GetPath().value().c_str()));
  EXPECT_EQ(temp_.GetPath(), ReadLastInstallPath(kArchitectureX86));
  EXPECT_EQ(other, ReadLastInstallPath(kArchitectureX64));
}

// Drives as a test lays them out.
struct FakeDrive {
  wchar_t letter;
  UINT type;
  bool has_media;
};
std::vector<FakeDrive> g_fake_drives;

class FakeDriveServices : public OsServicesImpl {
 public:
  class Drive : public OsDrive {
   public:
    explicit Drive(FakeDrive drive) : drive_(drive) {}
    bool HasMedia() const override { return drive_.has_media; }
    UINT GetDriveType() const override { return drive_.type; }
    base::FilePath GetRoot() const override {
      return base::FilePath(std::wstring(1, drive_.letter) + L":\\");
    }

   private:
    FakeDrive drive_;
  };
  class Drives : public OsDriveEnumerator {
   public:
    std::unique_ptr<OsDrive> Advance() override {
      if (next_ == g_fake_drives.size()) return nullptr;
      return std::make_unique<Drive>(g_fake_drives[next_++]);
    }

   private:
    size_t next_ = 0;
  };
  std::unique_ptr<OsDriveEnumerator> GetDrives() override { return std::make_unique<Drives>(); }
};

TEST(DefaultInstallFolderTest, StandaloneDefaultPrefersRemovableMedia) {
  OsServicesFactory previous = SetOsServicesFactory(
      []() -> std::unique_ptr<OsServices> { return std::make_unique<FakeDriveServices>(); });
  base::FilePath desktop;
  ASSERT_TRUE(base::PathService::Get(base::DIR_USER_DESKTOP, &desktop));
  struct {
    std::vector<FakeDrive> drives;
    std::wstring expected;
  } const kCases[] = {
      {{{L'C', DRIVE_FIXED, true}, {L'E', DRIVE_REMOVABLE, true}, {L'F', DRIVE_REMOTE, true}},
       L"E:\\"},
      {{{L'F', DRIVE_REMOTE, true}, {L'G', DRIVE_REMOTE, true}}, L"F:\\"},
      // A card reader without a card is no choice.
      {{{L'C', DRIVE_FIXED, true}, {L'E', DRIVE_REMOVABLE, false}}, L"C:\\"},
      {{{L'C', DRIVE_RAMDISK, true}}, L"C:\\"},
      // The desktop beats a CD-ROM and drives of unknown kinds.
      {{{L'D', DRIVE_CDROM, true}, {L'X', DRIVE_UNKNOWN, true}, {L'Y', DRIVE_NO_ROOT_DIR, true}},
       desktop.value() + L"\\"},
  };
  for (const auto& c : kCases) {
    g_fake_drives = c.drives;
    std::optional<base::FilePath> standalone = FindStandaloneDefault(false);
    ASSERT_TRUE(standalone) << c.expected;
    EXPECT_EQ(c.expected + ProductFolderName().value(), standalone->value());
  }
  EXPECT_FALSE(FindStandaloneDefault(true));
  SetOsServicesFactory(previous);
}

TEST(DefaultInstallFolderTest, SourcesInOrder) {
  base::FilePath program_files_x86;
  base::FilePath program_files_native;
  ASSERT_TRUE(base::PathService::Get(base::DIR_PROGRAM_FILESX86, &program_files_x86));
  ASSERT_TRUE(base::PathService::Get(base::DIR_PROGRAM_FILES6432, &program_files_native));
  const InstallFolderCandidates candidates = {base::FilePath(L"C:\\FromCommandLine"),
                                              base::FilePath(L"C:\\FromRegistry"),
                                              base::FilePath(L"E:\\Standalone")};
  const InstallFolderCandidates only_standard;
  const base::FilePath name = ProductFolderName();
  struct {
    int sources;
    Architecture architecture;
    bool all_users;
    bool copy_only;
    const InstallFolderCandidates* candidates;
    base::FilePath expected;
  } const kCases[] = {
      {kInstallFolderFromAnySource, kArchitectureX86, true, false, &candidates,
       candidates.command_line},
      {kInstallFolderFromAnySource, kArchitectureX86, true, true, &candidates,
       candidates.command_line},
      {kInstallFolderFromRegistry | kInstallFolderFromStandard, kArchitectureX86, true, false,
       &candidates, candidates.registry},
      // A standalone installation never follows the remembered folder.
      {kInstallFolderFromRegistry | kInstallFolderFromStandard, kArchitectureX86, false, true,
       &candidates, *candidates.standalone},
      {kInstallFolderFromRegistry, kArchitectureX86, false, true, &candidates, {}},
      {kInstallFolderFromStandard, kArchitectureX86, true, false, &candidates,
       program_files_x86.Append(name)},
      {kInstallFolderFromStandard, kArchitectureX64, true, false, &candidates,
       program_files_native.Append(name)},
      {kInstallFolderFromAnySource, kArchitectureX86, false, true, &only_standard, {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, GetDefaultInstallFolderFor(c.sources, c.architecture, c.all_users,
                                                     c.copy_only, *c.candidates))
        << c.sources << c.architecture << c.all_users << c.copy_only;
  }
}

TEST(DefaultInstallFolderTest, CurrentUserFolderIsPerUser) {
  base::FilePath local_app_data;
  ASSERT_TRUE(base::PathService::Get(base::DIR_LOCAL_APP_DATA, &local_app_data));
  base::FilePath folder = GetDefaultInstallFolderFor(kInstallFolderFromStandard, kArchitectureX86,
                                                     false, false, InstallFolderCandidates());
  EXPECT_EQ(ProductFolderName().value(), folder.BaseName().value());
  EXPECT_TRUE(local_app_data.IsParent(folder)) << folder.value();
}

}  // namespace
}  // namespace installer
