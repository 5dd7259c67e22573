#include "desktop/windows/installer/engine/installer_engine_finalization.h"

#include <optional>
#include <string>

#include "base/at_exit.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class ProfileUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    update_.profile_folder = temp_.GetPath().Append(L"User Data");
    update_.version_folder = temp_.GetPath().Append(L"Tarna\\2.0");
    update_.language = L"nb";
    ASSERT_TRUE(base::CreateDirectory(update_.profile_folder));
    ASSERT_TRUE(base::CreateDirectory(update_.version_folder.Append(L"resources")));
  }

  void Write(const base::FilePath& path, const std::string& text) {
    ASSERT_TRUE(base::WriteFile(path, text));
  }
  base::FilePath Profile(const wchar_t* name) { return update_.profile_folder.Append(name); }
  base::FilePath Resource(const wchar_t* name) {
    return update_.version_folder.Append(L"resources").Append(name);
  }

  // The stores write when released; the pool ends, with its writes done,
  // with the scope.
  void Update() {
    base::AtExitManager::ProcessCallbacksNow();
    base::AtExitManager at_exit;
    UpdateProfileAfterInstallation(update_);
  }

  std::string Read(const wchar_t* name) {
    std::string text;
    base::ReadFileToString(Profile(name), &text);
    return text;
  }

  base::ScopedTempDir temp_;
  ProfileUpdate update_;
};

TEST_F(ProfileUpdateTest, LanguageAndStatisticsFollowTheInstallation) {
  Write(Profile(L"Local State"), R"({"intl": {"app_locale": "en-US"}})");
  Write(Profile(L"Preferences"), R"({"statistics": {"collection_enabled": true}, "kept": 1})");
  Update();
  EXPECT_NE(std::string::npos, Read(L"Local State").find("\"nb\""));
  EXPECT_EQ(std::string::npos, Read(L"Preferences").find("collection_enabled"));
  EXPECT_NE(std::string::npos, Read(L"Preferences").find("kept"));
}

// The browser started right after reads the files as they are then.
TEST_F(ProfileUpdateTest, TheFilesAreWrittenWhenItReturns) {
  Write(Profile(L"Local State"), R"({"intl": {"app_locale": "en-US"}})");
  Write(Profile(L"Preferences"), R"({"statistics": {"collection_enabled": true}})");
  base::AtExitManager::ProcessCallbacksNow();
  base::AtExitManager at_exit;
  UpdateProfileAfterInstallation(update_);
  EXPECT_NE(std::string::npos, Read(L"Local State").find("\"nb\""));
  EXPECT_EQ(std::string::npos, Read(L"Preferences").find("collection_enabled"));
}

TEST_F(ProfileUpdateTest, NoLocaleIsAddedAndAutoupdateKeepsTheRest) {
  Write(Profile(L"Local State"), R"({"other": 1})");
  Write(Profile(L"Preferences"), R"({"statistics": {"collection_enabled": true}})");
  update_.autoupdate = true;
  Update();
  EXPECT_EQ(std::string::npos, Read(L"Local State").find("app_locale"));
  EXPECT_NE(std::string::npos, Read(L"Preferences").find("collection_enabled"));
}

TEST_F(ProfileUpdateTest, PartnerContentFollowsThePackage) {
  Write(Profile(L"Local State"), "{}");
  // The package has none: the profile's copies go.
  Write(Profile(L"custom_partner_content.json"), "{}");
  Write(Profile(L"tracking_user_agent.json"), "{}");
  Update();
  EXPECT_FALSE(base::PathExists(Profile(L"custom_partner_content.json")));
  EXPECT_FALSE(base::PathExists(Profile(L"tracking_user_agent.json")));
  EXPECT_NE(std::string::npos, Read(L"Local State").find("\"updated\":true"));

  // The package has one and the profile none: copied when the feature says.
  Write(Profile(L"Local State"), "{}");
  Write(Resource(L"custom_partner_content.json"), R"({"edition": 2})");
  Update();
  EXPECT_FALSE(base::PathExists(Profile(L"custom_partner_content.json")));
  update_.keep_custom_partner_content = true;
  Update();
  EXPECT_NE(std::string::npos, Read(L"custom_partner_content.json").find("edition"));
  EXPECT_NE(std::string::npos, Read(L"Local State").find("\"updated\":true"));
}

TEST(BrowserLaunchTest, UpgradeStartsTheBrowserAsItWas) {
  base::CommandLine own(base::FilePath(L"setup.exe"));
  own.AppendSwitchASCII(switches::kImportBookmarks, "1");
  own.AppendSwitch(switches::kSilent);
  const base::FilePath folder(L"C:\\Tarna");
  const base::CommandLine install = MakeBrowserLaunchCommandLine(folder, own, false);
  EXPECT_EQ(L"C:\\Tarna\\starter.exe", install.GetProgram().value());
  EXPECT_EQ("1", install.GetSwitchValueASCII(switches::kImportBookmarks));
  EXPECT_TRUE(install.HasSwitch("start-maximized"));
  EXPECT_FALSE(install.HasSwitch(switches::kSilent));
  EXPECT_FALSE(MakeBrowserLaunchCommandLine(folder, own, true).HasSwitch("start-maximized"));
}

}  // namespace
}  // namespace installer
