#include "desktop/windows/installer/service/browser_installation.h"

#include <windows.h>

#include <limits>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/fake_association_registration.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/test_com_object.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/service/user_names.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr wchar_t kClasses[] = L"Software\\Classes\\";
constexpr wchar_t kTestClass[] = L"TarnaInstallationTestClass";
constexpr wchar_t kTestExtension[] = L".tarnainstallationtest";
constexpr wchar_t kTestProtocol[] = L"tarnainstallationtest";
constexpr wchar_t kHttpChoice[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
constexpr wchar_t kExtensionChoiceRoot[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

void DeleteKey(HKEY root, const std::wstring& path) {
  const size_t split = path.rfind(L'\\');
  base::win::RegKey(root, path.substr(0, split).c_str(), KEY_ALL_ACCESS)
      .DeleteKey(path.substr(split + 1).c_str());
}

void WriteValue(HKEY root, const std::wstring& key, const wchar_t* name,
                const std::wstring& value) {
  base::win::RegKey reg_key(root, key.c_str(), KEY_ALL_ACCESS);
  ASSERT_EQ(reg_key.WriteValue(name, value.c_str()), ERROR_SUCCESS);
}

void WriteUserValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  WriteValue(HKEY_CURRENT_USER, key, name, value);
}

// Classes as the merged view of all classes shows them; that view holds the
// machine's classes on every system.
void WriteClassValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  WriteValue(HKEY_LOCAL_MACHINE, key, name, value);
}

class BrowserInstallationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    // Lower case, where the registry below names it in capitals.
    folder_ = base::FilePath(base::ToLowerASCII(temp_.GetPath().value())).Append(L"tarna");
    ASSERT_TRUE(base::CreateDirectory(folder_));
    prog_id_ = base::UTF8ToWide(branding::GetProgId());
  }
  void TearDown() override {
    for (const std::wstring& key :
         {std::wstring(kClasses) + kTestClass, std::wstring(kClasses) + kTestExtension,
          std::wstring(kClasses) + kTestProtocol, std::wstring(kClasses) + prog_id_,
          std::wstring(kHttpChoice), std::wstring(kExtensionChoiceRoot) + kTestExtension}) {
      DeleteKey(HKEY_CURRENT_USER, key);
      DeleteKey(HKEY_LOCAL_MACHINE, key);
    }
  }

  void WritePrefs(std::string_view json) {
    ASSERT_TRUE(base::WriteFile(folder_.Append(kInstallerPrefsFileName), json));
  }

  void WriteStatus(const std::wstring& app_id, bool all_users) {
    InstallationStatus status(kStatusSourceGenerated);
    status.version = "51.0.2830.34";
    status.app_id = app_id;
    status.all_users = all_users;
    status.path = folder_;
    ASSERT_TRUE(
        JsonInstallationStatusWriter::Write(status, folder_.Append(kInstallationStatusFileName)));
  }

  static std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text) c = base::ToUpperASCII(c);
    return text;
  }

  base::win::ScopedCOMInitializer com_;
  base::ScopedTempDir temp_;
  base::FilePath folder_;
  std::wstring prog_id_;
};

TEST_F(BrowserInstallationTest, ReadsPreferencesAndStatusOnlyWhenAsked) {
  WritePrefs(R"({"a": {"b": true}, "n": "42abc", "words": ["x"], "name": "Tarna",
                 "big": "99999999999999999999", "small": "-99999999999999999999",
                 "largest": "9223372036854775807", "smallest": "-9223372036854775808"})");
  FolderBrowserInstallation bare(folder_);
  EXPECT_EQ(bare.GetAppUserModelId(), L"TarnaSoftware.TarnaWebBrowser.");
  EXPECT_EQ(bare.GetAutoupdateTaskName(), L"Autoupdate ");

  WriteStatus(L"123", false);
  FolderBrowserInstallation installation(folder_);
  bool flag = false;
  EXPECT_TRUE(installation.GetBoolean(" a . b ", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(installation.GetBoolean("a", &flag));
  int64_t number = 0;
  EXPECT_TRUE(installation.GetInteger("n", &number));
  EXPECT_EQ(number, 42);
  // Digits beyond the range stop at its end rather than wrap round.
  for (const char* path : {"big", "largest"}) {
    EXPECT_TRUE(installation.GetInteger(path, &number));
    EXPECT_EQ(number, std::numeric_limits<int64_t>::max()) << path;
  }
  for (const char* path : {"small", "smallest"}) {
    EXPECT_TRUE(installation.GetInteger(path, &number));
    EXPECT_EQ(number, std::numeric_limits<int64_t>::min()) << path;
  }
  std::wstring name;
  EXPECT_TRUE(installation.GetString16("name", &name));
  EXPECT_EQ(name, L"Tarna");
  const base::ListValue* words = nullptr;
  EXPECT_TRUE(installation.GetList("words", &words));
  EXPECT_EQ(words->size(), 1u);
  EXPECT_FALSE(installation.GetList("a.b", &words));

  EXPECT_EQ(installation.GetStatus().source, kStatusSourceInvalid);
  EXPECT_FALSE(installation.IsCopyOnly());
  EXPECT_EQ(installation.GetStatus().source, kStatusSourcePrimary);
  EXPECT_EQ(installation.GetAppUserModelId(), L"TarnaSoftware.TarnaWebBrowser.123");
  EXPECT_EQ(installation.GetAutoupdateTaskName(), L"Autoupdate 123");

  // A status given at construction is the one used: the file is never read.
  auto given = std::make_unique<InstallationStatus>(kStatusSourceGenerated);
  given->app_id = L"9";
  EXPECT_EQ(FolderBrowserInstallation(folder_, std::move(given)).GetAutoupdateTaskName(),
            L"Autoupdate 9");
}

TEST_F(BrowserInstallationTest, ProfileFoldersFollowTheProfilePath) {
  std::wstring user;
  ASSERT_TRUE(GetCurrentUserName(&user));
  const struct {
    const char* prefs;
    std::wstring profile;
    std::wstring root;
  } kCases[] = {
      {R"({"profile_path": "D:\\Profiles\\<USERNAME>"})", L"D:\\Profiles\\" + user,
       L"D:\\Profiles"},
      {R"({"profile_path": "D:\\Profiles\\<USERNAME>\\data"})",
       L"D:\\Profiles\\" + user + L"\\data", L"D:\\Profiles\\" + user + L"\\data"},
      {R"({"profile_path": "E:\\Fixed"})", L"E:\\Fixed", L"E:\\Fixed"},
      {R"({"single_profile": true, "profile_path": "E:\\Fixed"})",
       folder_.value() + L"\\profile\\data", folder_.value() + L"\\profile\\data"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.prefs);
    WritePrefs(test.prefs);
    FolderBrowserInstallation installation(folder_);
    base::FilePath profile, root;
    ASSERT_TRUE(installation.GetProfileFolder(&profile));
    ASSERT_TRUE(installation.GetProfilesRootFolder(&root));
    EXPECT_EQ(profile.value(), test.profile);
    EXPECT_EQ(root.value(), test.root);
    base::FilePath cache;
    installation.GetCacheFolder(profile, &cache);
    EXPECT_EQ(cache, profile);
  }
  // A single-profile copy is never made the default browser.
  EXPECT_FALSE(FolderBrowserInstallation(folder_).MakeDefaultBrowser(false));

  // Without a profile path: the branding's folder in the roaming data, and
  // the cache in the local data.
  WritePrefs("{}");
  FolderBrowserInstallation installation(folder_);
  base::FilePath app_data, local_app_data, profile, cache;
  ASSERT_TRUE(base::PathService::Get(base::DIR_APP_DATA, &app_data));
  ASSERT_TRUE(base::PathService::Get(base::DIR_LOCAL_APP_DATA, &local_app_data));
  ASSERT_TRUE(installation.GetProfileFolderForStream(&profile, 1));
  EXPECT_TRUE(app_data.IsParent(profile)) << profile.value();
  EXPECT_EQ(profile.value().find(L"{InternalStream}"), std::wstring::npos);
  installation.GetCacheFolder(profile, &cache);
  EXPECT_EQ(cache.value(),
            local_app_data.value() + profile.value().substr(app_data.value().size()));
}

TEST_F(BrowserInstallationTest, TellsItsOwnHandlersWhateverTheirCase) {
  FolderBrowserInstallation installation(folder_);
  const std::wstring command =
      L"\"" + UpperCase(folder_.Append(kStarterFileName).value()) + L"\" -- \"%1\"";
  WriteClassValue(std::wstring(kClasses) + kTestClass + L"\\shell\\open\\command", L"", command);
  WriteClassValue(std::wstring(kClasses) + kTestExtension, L"", L"NoSuchClass");
  EXPECT_FALSE(installation.IsHandlerFor(kTestExtension));
  // The user's own choice goes before the class registration.
  WriteUserValue(std::wstring(kExtensionChoiceRoot) + kTestExtension + L"\\UserChoice", L"ProgId",
                 kTestClass);
  EXPECT_TRUE(installation.IsHandlerFor(kTestExtension));
  std::wstring read;
  EXPECT_TRUE(installation.ReadAssociationCommand(kTestExtension, false, &read));
  EXPECT_EQ(read, command);

  // Already the handler of http: the previous default is not overwritten by
  // this browser.
  WriteUserValue(kHttpChoice, L"ProgId", kTestClass);
  base::win::RegKey(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_ALL_ACCESS)
      .DeleteValue(L"Previous Default Browser");
  EXPECT_FALSE(installation.RememberPreviousDefaultBrowser(false));
  std::wstring previous;
  EXPECT_FALSE(base::win::RegKey(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_READ)
                   .HasValue(L"Previous Default Browser"));
  EXPECT_TRUE(installation.SetPreviousDefaultBrowser(L"other.exe", false));
  EXPECT_TRUE(installation.GetPreviousDefaultBrowser(&previous));
  EXPECT_EQ(previous, L"other.exe");
  base::win::RegKey(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_ALL_ACCESS)
      .DeleteValue(L"Previous Default Browser");
}

TEST_F(BrowserInstallationTest, RegistersAndAssociatesThroughTheSystemObject) {
  // The system object decides associations up to Windows 7; the test program
  // runs in a prefix that reports Windows 7, and later versions take the
  // paths that the end-to-end tests drive as Windows 10.
  ASSERT_LE(base::win::GetVersion(), base::win::VERSION_WIN7);
  WriteStatus(L"5", /*all_users=*/true);
  FakeAssociationRegistration registration;
  test::ScopedClassRegistration registered(kApplicationAssociationRegistrationClass, &registration);
  ASSERT_TRUE(registered.Succeeded());
  FolderBrowserInstallation installation(folder_);
  const std::wstring app = base::UTF8ToWide(branding::GetProductName()) + L" " +
                           base::UTF8ToWide(branding::GetStreamName());

  ASSERT_TRUE(installation.RegisterBrowser(false));
  std::wstring command;
  EXPECT_EQ(base::win::RegKey(HKEY_CURRENT_USER,
                              (kClasses + prog_id_ + L"\\shell\\open\\command").c_str(), KEY_READ)
                .ReadValue(L"", &command),
            ERROR_SUCCESS);
  EXPECT_EQ(command, L"\"" + folder_.value() + L"\\Starter.exe\" -noautoupdate -- \"%1\"");

  // The system's call sets the user's choice, so the rows leave it alone.
  WriteUserValue(std::wstring(kExtensionChoiceRoot) + kTestExtension + L"\\UserChoice", L"Progid",
                 L"Other");
  EXPECT_TRUE(installation.SetDefaultFor(kTestExtension, false));
  std::wstring value;
  EXPECT_EQ(base::win::RegKey(HKEY_CURRENT_USER, (std::wstring(kClasses) + kTestExtension).c_str(),
                              KEY_READ)
                .ReadValue(L"", &value),
            ERROR_SUCCESS);
  EXPECT_EQ(value, prog_id_);
  EXPECT_TRUE(base::win::RegKey(
                  HKEY_CURRENT_USER,
                  (std::wstring(kExtensionChoiceRoot) + kTestExtension + L"\\UserChoice").c_str(),
                  KEY_READ)
                  .HasValue(L"Progid"));

  // A protocol's rows name the starter as they always have: its icon
  // capitalised, its command in lower case.
  EXPECT_TRUE(installation.SetDefaultFor(kTestProtocol, false));
  const std::wstring protocol_key = std::wstring(kClasses) + kTestProtocol;
  std::wstring icon;
  EXPECT_EQ(
      base::win::RegKey(HKEY_CURRENT_USER, (protocol_key + L"\\DefaultIcon").c_str(), KEY_READ)
          .ReadValue(L"", &icon),
      ERROR_SUCCESS);
  EXPECT_EQ(icon, folder_.value() + L"\\Starter.exe,0");
  EXPECT_EQ(base::win::RegKey(HKEY_CURRENT_USER, (protocol_key + L"\\shell\\open\\command").c_str(),
                              KEY_READ)
                .ReadValue(L"", &command),
            ERROR_SUCCESS);
  EXPECT_EQ(command, L"\"" + folder_.value() + L"\\starter.exe\" -noautoupdate -- \"%1\"");

  registration.is_default = TRUE;
  EXPECT_TRUE(installation.IsDefaultStartMenuInternet());
  registration.set_result = E_NOTIMPL;
  EXPECT_FALSE(installation.SetDefaultFor(L".tarnainstallationother", false));
  EXPECT_EQ(
      registration.calls,
      (std::vector<std::wstring>{
          L"SetAppAsDefault " + app + L" " + kTestExtension + L" " +
              std::to_wstring(AT_FILEEXTENSION),
          L"SetAppAsDefault " + app + L" " + kTestProtocol + L" " + std::to_wstring(AT_URLPROTOCOL),
          L"QueryAppIsDefault StartmenuInternet " + std::to_wstring(AT_STARTMENUCLIENT) + L" " +
              std::to_wstring(AL_EFFECTIVE) + L" " + app,
          L"SetAppAsDefault " + app + L" .tarnainstallationother " +
              std::to_wstring(AT_FILEEXTENSION)}));
}

// Inside a run the registration and the previous default are operations of
// the run's transaction: a run that fails afterwards takes them back.
TEST_F(BrowserInstallationTest, ChangesInARunsTransactionAreUndoneWithIt) {
  WriteStatus(L"5", /*all_users=*/false);
  FolderBrowserInstallation installation(folder_);
  const std::wstring command_key = kClasses + prog_id_ + L"\\shell\\open\\command";
  auto previous_default = [] {
    std::wstring value;
    base::win::RegKey(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_READ)
        .ReadValue(L"Previous Default Browser", &value);
    return value;
  };
  WriteUserValue(GetProductRegistryKey(), L"Previous Default Browser", L"before.exe");

  Transaction transaction;
  installation.RunChangesIn(&transaction);
  ASSERT_TRUE(installation.RegisterBrowser(false));
  ASSERT_TRUE(installation.SetPreviousDefaultBrowser(L"other.exe", false));
  EXPECT_TRUE(base::win::RegKey(HKEY_CURRENT_USER, command_key.c_str(), KEY_READ).Valid());
  EXPECT_EQ(previous_default(), L"other.exe");
  EXPECT_FALSE(transaction.empty());

  transaction.RollbackAll();
  EXPECT_FALSE(base::win::RegKey(HKEY_CURRENT_USER, command_key.c_str(), KEY_READ).Valid());
  EXPECT_EQ(previous_default(), L"before.exe");

  // Without a transaction each change is kept at once.
  installation.RunChangesIn(nullptr);
  ASSERT_TRUE(installation.RegisterBrowser(false));
  EXPECT_TRUE(base::win::RegKey(HKEY_CURRENT_USER, command_key.c_str(), KEY_READ).Valid());
  base::win::RegKey(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_ALL_ACCESS)
      .DeleteValue(L"Previous Default Browser");
}

TEST_F(BrowserInstallationTest, CurrentInstallationIsTheInstallersFolder) {
  BrowserInstallation::Factory previous =
      BrowserInstallation::SetCurrentFactory(&CreateCurrentBrowserInstallation);
  base::FilePath exe_folder;
  ASSERT_TRUE(base::PathService::Get(base::DIR_EXE, &exe_folder));
  EXPECT_EQ(BrowserInstallation::GetCurrent()->GetFolder(), exe_folder);
  EXPECT_EQ(BrowserInstallation::GetCurrent(), BrowserInstallation::GetCurrent());
  BrowserInstallation::SetCurrentFactory(previous);
}

}  // namespace
}  // namespace installer
