#include "desktop/windows/installer/service/os_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/win/registry.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installed_browser.h"

namespace installer {
namespace {

constexpr wchar_t kTestKey[] = L"Software\\TarnaOsServicesTest";

TEST(OsServicesTest, RegistryKeysAndSubKeys) {
  base::win::RegKey root(HKEY_CURRENT_USER, L"Software", KEY_ALL_ACCESS);
  root.DeleteKey(L"TarnaOsServicesTest");
  base::win::RegKey key(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS);
  ASSERT_TRUE(key.Valid());
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(L"Text", L"value"));
  std::wstring expandable = L"%SystemRoot%\\x";
  ASSERT_EQ(
      ERROR_SUCCESS,
      key.WriteValue(L"Expand", expandable.c_str(),
                     static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)), REG_EXPAND_SZ));
  for (const wchar_t* name : {L"Alpha", L"Beta"})
    ASSERT_EQ(ERROR_SUCCESS, base::win::RegKey().Create(
                                 HKEY_CURRENT_USER, (std::wstring(kTestKey) + L"\\" + name).c_str(),
                                 KEY_ALL_ACCESS));

  OsServicesImpl services;
  std::unique_ptr<OsRegistryKey> opened =
      services.OpenRegistryKey(HKEY_CURRENT_USER, kTestKey, KEY_READ);
  ASSERT_TRUE(opened->IsValid());
  std::wstring value;
  EXPECT_TRUE(opened->ReadValue(L"Text", &value));
  EXPECT_EQ(L"value", value);
  EXPECT_TRUE(opened->ReadValue(L"Expand", &value));
  EXPECT_EQ(std::wstring::npos, value.find(L'%')) << value;
  EXPECT_TRUE(opened->HasValue(L"Text"));
  EXPECT_FALSE(opened->HasValue(L"Missing"));
  EXPECT_FALSE(opened->ReadValue(L"Missing", &value));

  std::vector<std::wstring> names;
  std::unique_ptr<OsRegistrySubKeyEnumerator> sub_keys = opened->GetSubKeys();
  while (std::unique_ptr<OsRegistryKey> sub_key = sub_keys->Advance()) {
    EXPECT_TRUE(sub_key->IsValid());
    names.push_back(sub_key->GetName());
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta"}), names);
  EXPECT_EQ(nullptr, sub_keys->Advance());

  // Opening never creates.
  std::unique_ptr<OsRegistryKey> missing =
      services.OpenRegistryKey(HKEY_CURRENT_USER, std::wstring(kTestKey) + L"\\A\\B", KEY_READ);
  EXPECT_FALSE(missing->IsValid());
  EXPECT_EQ(L"B", missing->GetName());
  EXPECT_FALSE(
      base::win::RegKey(HKEY_CURRENT_USER, (std::wstring(kTestKey) + L"\\A").c_str(), KEY_READ)
          .Valid());
  EXPECT_EQ(L"Solo", services.OpenRegistryKey(HKEY_CURRENT_USER, L"Solo", KEY_READ)->GetName());
  root.DeleteKey(L"TarnaOsServicesTest");
}

TEST(OsServicesTest, DrivesInLetterOrder) {
  // C:, E: and Z:.
  std::unique_ptr<OsDriveEnumerator> drives =
      CreateDriveEnumerator((1u << 2) | (1u << 4) | (1u << 25));
  std::vector<std::wstring> roots;
  while (std::unique_ptr<OsDrive> drive = drives->Advance())
    roots.push_back(drive->GetRoot().value());
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\", L"E:\\", L"Z:\\"}), roots);

  std::unique_ptr<OsDrive> system_drive = CreateDriveEnumerator(1u << 2)->Advance();
  EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), system_drive->GetDriveType());
}

TEST(OsServicesTest, RunElevatedRecordsWhyItFailed) {
  InstallerError::CreateForCurrentThread();
  base::CommandLine command_line(base::FilePath(L"C:\\no\\such\\program.exe"));
  command_line.AppendSwitch("x");
  EXPECT_FALSE(OsServicesImpl().RunElevated(command_line).IsValid());
  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultElevationFailed, error.code);
  EXPECT_EQ(0u, error.message.find("Failed to run the elevated process: ")) << error.message;
  EXPECT_NE(std::string::npos, error.message.find("(0x")) << error.message;
  InstallerError::DestroyForCurrentThread();
}

// Records what the association set-up asked of the browser.
class RecordingProvider : public InstalledBrowserProvider {
 public:
  class Browser : public InstalledBrowser {
   public:
    explicit Browser(std::vector<std::string>* calls) : calls_(calls) {}
    bool IsHandlerOf(std::wstring_view) override { return false; }
    base::FilePath GetProfileFolder() override { return {}; }
    bool RememberPreviousDefaultBrowser(bool all_users) override {
      calls_->push_back(all_users ? "remember all" : "remember user");
      return true;
    }
    bool MakeDefaultBrowser(bool all_users) override {
      calls_->push_back(all_users ? "default all" : "default user");
      return true;
    }
    bool RegisterBrowser(bool all_users) override {
      calls_->push_back(all_users ? "register all" : "register user");
      return true;
    }
    void RecordRegistryValuesIn(InstallationStatus*) override {}
    void RunChangesIn(Transaction*) override {}

   private:
    std::vector<std::string>* calls_;
  };

  explicit RecordingProvider(std::vector<std::string>* calls) : calls_(calls) {}
  std::unique_ptr<InstalledBrowser> Open(const base::FilePath& folder,
                                         const InstallationStatus*) override {
    calls_->push_back("open " + std::string(folder.value().begin(), folder.value().end()));
    return std::make_unique<Browser>(calls_);
  }
  base::FilePath GetCurrentInstallationFolder() override { return {}; }
  bool IsDefaultHandlerApiAvailable() override { return true; }

 private:
  std::vector<std::string>* calls_;
};

TEST(OsServicesTest, SetUpAssociations) {
  struct {
    bool copy_only;
    bool default_browser;
    bool all_users;
    std::vector<std::string> calls;
  } const kCases[] = {
      {true, true, true, {}},
      {false,
       true,
       true,
       {"open C:\\T", "remember all", "default all", "remember user", "default user"}},
      {false, true, false, {"open C:\\T", "remember user", "default user"}},
      {false, false, true, {"open C:\\T", "register user"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> calls;
    auto previous = SetInstalledBrowserProvider(std::make_unique<RecordingProvider>(&calls));
    AssociationChoices choices;
    choices.install_folder = base::FilePath(L"C:\\T");
    choices.copy_only = c.copy_only;
    choices.default_browser = c.default_browser;
    choices.all_users = c.all_users;
    OsServicesImpl().SetUpAssociations(choices, nullptr, nullptr, nullptr);
    SetInstalledBrowserProvider(std::move(previous));
    EXPECT_EQ(c.calls, calls) << c.copy_only << c.default_browser << c.all_users;
  }
}

}  // namespace
}  // namespace installer
