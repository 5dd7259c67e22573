#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/scoped_com_initializer.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status_file_loader.h"
#include "desktop/windows/installer/service/installation_status_recoverer.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/product_names.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr char kRecoveredVersion[] = "recovered";

// Stands for the machine: whatever no file gives comes from here.
class FakeRecoverer : public InstallationStatusRecoverer {
 public:
  std::unique_ptr<InstallationStatus> Recover(const base::FilePath& folder) override {
    auto status = std::make_unique<InstallationStatus>(kStatusSourceFullyRecovered);
    status->version = kRecoveredVersion;
    return status;
  }
};

std::string XmlStatus(const std::string& version) {
  return "<install_log version=\"" + version +
         "\" copy_only=\"False\" all_users=\"False\"><path>C:\\Tarna</path>"
         "<files><file>tarna.exe</file></files></install_log>";
}

std::string JsonStatus(const std::string& version) {
  InstallationStatus status(kStatusSourceGenerated);
  status.version = version;
  status.path = base::FilePath(L"C:\\Tarna");
  status.files = {base::FilePath(L"tarna.exe")};
  std::string text;
  base::ScopedTempDir temp;
  EXPECT_TRUE(temp.CreateUniqueTempDir());
  EXPECT_TRUE(JsonInstallationStatusWriter::Write(status, temp.GetPath().Append(L"s.json")));
  EXPECT_TRUE(base::ReadFileToString(temp.GetPath().Append(L"s.json"), &text));
  return text;
}

class InstallationStatusLoaderTest : public testing::Test {
 protected:
  enum FileContent { kAbsent, kGood, kDamaged };

  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    previous_recoverer_ =
        SetInstallationStatusRecovererFactory([]() -> std::unique_ptr<InstallationStatusRecoverer> {
          return std::make_unique<FakeRecoverer>();
        });
  }
  void TearDown() override { SetInstallationStatusRecovererFactory(previous_recoverer_); }

  base::FilePath Folder() const { return temp_.GetPath(); }

  void WriteStatusFiles(FileContent json, FileContent xml) {
    const base::FilePath json_file = Folder().Append(kInstallationStatusFileName);
    const base::FilePath xml_file = Folder().Append(kLegacyInstallationStatusFileName);
    base::DeleteFile(json_file);
    base::DeleteFile(xml_file);
    if (json != kAbsent) {
      ASSERT_TRUE(base::WriteFile(json_file, json == kGood ? JsonStatus("json") : "{\"version\":"));
    }
    if (xml != kAbsent) {
      ASSERT_TRUE(base::WriteFile(xml_file, xml == kGood ? XmlStatus("xml") : "<install_log>"));
    }
  }

  // The move step's copies: the XML one is the newest that counts.
  void WriteOldCopies() {
    const base::FilePath old = Folder().Append(kOldStatusFolderName);
    ASSERT_TRUE(base::CreateDirectory(old));
    ASSERT_TRUE(base::WriteFile(old.Append(L"installation_status.json.100"), JsonStatus("100")));
    ASSERT_TRUE(base::WriteFile(old.Append(L"installation_status.xml.200"), XmlStatus("200")));
    ASSERT_TRUE(base::WriteFile(old.Append(L"installation_status.json.abc"), JsonStatus("abc")));
    ASSERT_TRUE(base::WriteFile(old.Append(L"notes.300"), JsonStatus("300")));
  }

  std::unique_ptr<InstallationStatus> Load(int mode) {
    error_ = InstallerError();
    file_text_.clear();
    return InstallationStatusFileLoader().Load(Folder(), mode, &error_, &file_text_);
  }

  base::win::ScopedCOMInitializer com_;
  base::ScopedTempDir temp_;
  InstallationStatusRecovererFactory previous_recoverer_ = nullptr;
  InstallerError error_;
  std::string file_text_;
};

TEST_F(InstallationStatusLoaderTest, FallsBackFromFileToFileAsTheModeAllows) {
  WriteOldCopies();
  const struct {
    FileContent json;
    FileContent xml;
    int mode;
    const char* version;
    InstallationStatusSource source;
  } kCases[] = {
      {kGood, kGood, 0, "json", kStatusSourcePrimary},
      // A damaged status file is only replaced by a copy where the mode says.
      {kDamaged, kAbsent, 0, kRecoveredVersion, kStatusSourceFullyRecovered},
      {kDamaged, kGood, 1, "200", kStatusSourceLegacyXmlRecoveredFromOldFiles},
      {kDamaged, kAbsent, 2, "200", kStatusSourceLegacyXmlRecoveredFromOldFiles},
      // The legacy file is read only where the status file is missing.
      {kAbsent, kGood, 0, "xml", kStatusSourceLegacyXml},
      {kAbsent, kDamaged, 1, "200", kStatusSourceLegacyXmlRecoveredFromOldFiles},
      {kAbsent, kDamaged, 2, kRecoveredVersion, kStatusSourceFullyRecovered},
      {kAbsent, kAbsent, 1, "200", kStatusSourceLegacyXmlRecoveredFromOldFiles},
      {kAbsent, kAbsent, 0, kRecoveredVersion, kStatusSourceFullyRecovered},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "json " << test.json << " xml " << test.xml << " mode " << test.mode);
    WriteStatusFiles(test.json, test.xml);
    std::unique_ptr<InstallationStatus> status = Load(test.mode);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->version, test.version);
    EXPECT_EQ(status->source, test.source);
  }
}

TEST_F(InstallationStatusLoaderTest, SaysWhyAStatusFileWasUnusable) {
  const base::FilePath json_file = Folder().Append(kInstallationStatusFileName);
  WriteStatusFiles(kDamaged, kAbsent);
  Load(kStatusRecoveryNever);
  EXPECT_EQ(error_.code, kResultFailed);
  EXPECT_EQ(error_.path, json_file.value());
  EXPECT_EQ(error_.message.rfind("Tarna JSON status file, Cannot parse the file as JSON: ", 0), 0u)
      << error_.message;
  EXPECT_EQ(file_text_, "{\"version\":");

  ASSERT_TRUE(base::WriteFile(json_file, ""));
  Load(kStatusRecoveryNever);
  EXPECT_TRUE(base::EndsWith(base::UTF8ToWide(error_.message), L" Status file empty."))
      << error_.message;

  WriteStatusFiles(kAbsent, kDamaged);
  Load(kStatusRecoveryNever);
  EXPECT_EQ(error_.path, Folder().Append(kLegacyInstallationStatusFileName).value());
  // loadXML reports a document that does not parse as S_FALSE.
  EXPECT_EQ(error_.message,
            "Tarna legacy XML status file, Cannot parse the file as XML: Cannot load the "
            "document from string w/err 1");
  EXPECT_EQ(file_text_, "<install_log>");

  // A damaged copy taken in place of the file names itself instead.
  const base::FilePath old = Folder().Append(kOldStatusFolderName);
  ASSERT_TRUE(base::CreateDirectory(old));
  const base::FilePath copy = old.Append(L"installation_status.json.500");
  ASSERT_TRUE(base::WriteFile(copy, "{"));
  WriteStatusFiles(kDamaged, kAbsent);
  Load(kStatusRecoveryFromOldCopies);
  EXPECT_EQ(error_.path, copy.value());
  EXPECT_EQ(error_.message.rfind("Cannot parse the file as JSON: ", 0), 0u) << error_.message;
}

// Answers the version probe of a version folder's setup.exe; the registry
// is the machine's.
class VersionProbeServices : public OsServicesImpl {
 public:
  bool GetAppOutput(const base::CommandLine& command_line, std::string* output) override {
    probed().push_back(command_line.GetCommandLineString());
    *output = "61.0.3163.79";
    return true;
  }
  static std::vector<std::wstring>& probed() {
    static std::vector<std::wstring> command_lines;
    return command_lines;
  }
};

class InstallationStatusRecovererTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    folder_ = temp_.GetPath().Append(L"Tarna Browser");
    previous_services_ = SetOsServicesFactory(
        []() -> std::unique_ptr<OsServices> { return std::make_unique<VersionProbeServices>(); });
    VersionProbeServices::probed().clear();
    uninstall_name_ = base::UTF8ToWide(branding::GetProductName()) + L" Recovery Test";
    uninstall_key_ = GetUninstallRegistryKey() + L"\\" + uninstall_name_;
  }
  void TearDown() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      base::win::RegKey(root, GetUninstallRegistryKey().c_str(), KEY_ALL_ACCESS | KEY_WOW64_32KEY)
          .DeleteKey(uninstall_name_.c_str());
    }
    SetOsServicesFactory(previous_services_);
  }

  void AddFiles(const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files) {
      const base::FilePath path = folder_.Append(file);
      ASSERT_TRUE(base::CreateDirectory(path.DirName()));
      ASSERT_TRUE(base::WriteFile(path, "x"));
    }
  }

  void AddUninstallEntry(HKEY root) {
    base::win::RegKey key(root, uninstall_key_.c_str(), KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    ASSERT_TRUE(key.Valid());
    const std::wstring company = base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName());
    ASSERT_EQ(key.WriteValue(L"Publisher", company.c_str()), ERROR_SUCCESS);
    // Told apart from other installations by folder, whatever its case.
    ASSERT_EQ(key.WriteValue(L"InstallLocation", UpperCase(folder_.value()).c_str()),
              ERROR_SUCCESS);
    ASSERT_EQ(key.WriteValue(L"DisplayName", L"Tarna"), ERROR_SUCCESS);
  }

  static std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text) c = ::towupper(c);
    return text;
  }

  base::win::ScopedCOMInitializer com_;
  base::ScopedTempDir temp_;
  base::FilePath folder_;
  OsServicesFactory previous_services_ = nullptr;
  std::wstring uninstall_name_;
  std::wstring uninstall_key_;
};

TEST_F(InstallationStatusRecovererTest, RebuildsALostStatusFromTheFolderAndTheRegistry) {
  const std::wstring exe = base::UTF8ToWide(GetBrowserExeName());
  AddFiles({L"60.0.3255.70\\" + exe, L"60.0.3255.70\\setup.exe", L"61.0.3163.79_1\\" + exe,
            L"61.0.3163.79_1\\setup.exe", L"61.0.3163.79_1\\locales\\de.pak",
            // Not a finished version, not a version name, not a whole version.
            L"62.0.1.1\\" + exe, L"62.0.1.1\\setup.exe", L"62.0.1.1\\files_list",
            L"63.0_1.3163.79.x\\" + exe, L"63.0_1.3163.79.x\\setup.exe", L"64.0.1.1\\" + exe,
            L"Assets\\logo.png", L"Resources.pri", L"notes.txt"});
  AddUninstallEntry(HKEY_CURRENT_USER);

  std::unique_ptr<InstallationStatus> status = InstallationStatusRecovererImpl().Recover(folder_);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->source, kStatusSourceFullyRecovered);
  EXPECT_FALSE(status->all_users);
  EXPECT_FALSE(status->copy_only);
  EXPECT_EQ(status->path, folder_);
  EXPECT_EQ(status->subfolder, base::FilePath(L"61.0.3163.79_1"));
  EXPECT_EQ(status->version, "61.0.3163.79");
  ASSERT_EQ(VersionProbeServices::probed().size(), 1u);
  EXPECT_NE(VersionProbeServices::probed()[0].find(L"61.0.3163.79_1\\setup.exe\" --version"),
            std::wstring::npos)
      << VersionProbeServices::probed()[0];

  std::vector<base::FilePath> files = status->files;
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files,
            (std::vector<base::FilePath>{base::FilePath(L"locales\\de.pak"),
                                         base::FilePath(L"setup.exe"), base::FilePath(exe)}));
  EXPECT_EQ(status->root_files, (std::vector<base::FilePath>{base::FilePath(L"Assets\\logo.png"),
                                                             base::FilePath(L"Resources.pri")}));

  // The uninstall entry is recorded by its whole path, so that removing the
  // recovered installation removes it too.
  EXPECT_TRUE(status->hklm_keys.empty());
  const std::string uninstall_key = base::WideToUTF8(uninstall_key_);
  auto entry =
      std::find_if(status->hkcu_keys.begin(), status->hkcu_keys.end(),
                   [&](const RegistryKeyRecord& key) { return key.path == uninstall_key; });
  ASSERT_NE(entry, status->hkcu_keys.end());
  EXPECT_EQ(entry->clean, 1);
  EXPECT_EQ(entry->values,
            (std::vector<RegistryValueRecord>{
                {"", "DisplayName", ""}, {"", "InstallLocation", ""}, {"", "Publisher", ""}}));
}

TEST_F(InstallationStatusRecovererTest, RecoversNothingThatCannotBeToldApart) {
  const std::wstring exe = base::UTF8ToWide(GetBrowserExeName());
  AddFiles({L"61.0.3163.79\\" + exe, L"61.0.3163.79\\setup.exe"});
  // No uninstall entry names the folder.
  EXPECT_FALSE(InstallationStatusRecovererImpl().Recover(folder_));

  // Entries for both the user and the machine.
  AddUninstallEntry(HKEY_CURRENT_USER);
  AddUninstallEntry(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(InstallationStatusRecovererImpl().Recover(folder_));

  // The machine's alone.
  base::win::RegKey(HKEY_CURRENT_USER, GetUninstallRegistryKey().c_str(),
                    KEY_ALL_ACCESS | KEY_WOW64_32KEY)
      .DeleteKey(uninstall_name_.c_str());
  std::unique_ptr<InstallationStatus> status = InstallationStatusRecovererImpl().Recover(folder_);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->all_users);

  EXPECT_FALSE(InstallationStatusRecovererImpl().Recover(folder_.Append(L"missing")));
}

}  // namespace
}  // namespace installer
