#include "desktop/windows/installer/settings/settings_impl.h"

#include <gtest/gtest.h>
#include <versionhelpers.h>

#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/win/registry.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_impl.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/installed_browser.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/taskband_utils.h"
#include "desktop/windows/installer/utils/architecture.h"

namespace installer {
namespace {

// A folder holding a file named "status" holds an installation for the
// current user.
class MarkerLoader : public InstallationStatusLoader {
 public:
  std::unique_ptr<InstallationStatus> Load(const base::FilePath& folder, int, InstallerError*,
                                           std::string*) override {
    if (!base::PathExists(folder.Append(L"status"))) return nullptr;
    auto status = std::make_unique<InstallationStatus>(kStatusSourcePrimary);
    status->path = folder;
    status->hkcu_keys.push_back({});
    return status;
  }
};

// The installation the uninstaller belongs to.
class CurrentFolderProvider : public InstalledBrowserProvider {
 public:
  explicit CurrentFolderProvider(base::FilePath folder) : folder_(std::move(folder)) {}
  std::unique_ptr<InstalledBrowser> Open(const base::FilePath&,
                                         const InstallationStatus*) override {
    return nullptr;
  }
  base::FilePath GetCurrentInstallationFolder() override { return folder_; }
  bool IsDefaultHandlerApiAvailable() override { return false; }

 private:
  base::FilePath folder_;
};

class PathObserver : public SettingsObserver {
 public:
  void OnSettingsChanged() override { ++settings_changes; }
  void OnPathChanged() override {
    ++path_changes;
    if (run_loop) run_loop->Quit();
  }
  int settings_changes = 0;
  int path_changes = 0;
  base::RunLoop* run_loop = nullptr;
};

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    previous_loader_ =
        SetInstallationStatusLoaderFactory([]() -> std::unique_ptr<InstallationStatusLoader> {
          return std::make_unique<MarkerLoader>();
        });
  }
  void TearDown() override {
    settings_.reset();
    SetInstallationStatusLoaderFactory(previous_loader_);
  }

  // Settings for a process started with |switches|, once their first
  // folder's details are in.
  SettingsImpl* MakeSettings(std::vector<std::wstring> switches, TrackingBlob* tracking = nullptr) {
    settings_.reset();
    switches.insert(switches.begin(), L"setup.exe");
    command_line_ = std::make_unique<base::CommandLine>(switches);
    auto blob = std::make_unique<TrackingBlob>();
    if (tracking) blob->Parse(tracking->Serialize());
    options_ = std::make_unique<InstallerCommandLineOptions>(std::move(blob), command_line_.get());
    base::RunLoop run_loop;
    observer_.run_loop = &run_loop;
    settings_ = std::make_unique<SettingsImpl>(
        command_line_->GetSwitchValuePath(switches::kInstallFolder), kArchitectureX86, true,
        GetFolderDetailsFetcherFactory(), *command_line_, options_.get());
    settings_->AddObserver(&observer_);
    EXPECT_TRUE(base::test::RunLoopWithTimeout(run_loop)) << "no folder details";
    observer_.run_loop = nullptr;
    return settings_.get();
  }

  // Runs until the settings report their folder; false when they never do.
  bool WaitForPath(base::TimeDelta timeout = std::chrono::seconds(5)) {
    base::RunLoop run_loop;
    observer_.run_loop = &run_loop;
    bool reported = base::test::RunLoopWithTimeout(run_loop, timeout);
    observer_.run_loop = nullptr;
    return reported;
  }

  std::wstring Switch(const char* name, const base::FilePath& value) {
    return L"--" + std::wstring(name, name + strlen(name)) + L"=" + value.value();
  }

  // Process-wide objects that a test makes (the preference-store pool) end
  // with the test, so no later test inherits them.
  base::AtExitManager at_exit_;
  base::test::ScopedTaskScheduler scheduler_;
  base::MessageLoop loop_;
  base::ScopedTempDir temp_;
  InstallationStatusLoaderFactory previous_loader_ = nullptr;
  std::unique_ptr<base::CommandLine> command_line_;
  std::unique_ptr<InstallerCommandLineOptions> options_;
  PathObserver observer_;
  std::unique_ptr<SettingsImpl> settings_;
};

TEST(SettingsSwitchValueTest, ParseBoolSwitchValue) {
  for (const wchar_t* value : {L"yes", L"TRUE", L"True", L"1", L"2", L" 7", L"-1", L"12abc"})
    EXPECT_TRUE(ParseBoolSwitchValue(value)) << value;
  for (const wchar_t* value : {L"0", L"", L"no", L"off", L"false", L"abc", L"00"})
    EXPECT_FALSE(ParseBoolSwitchValue(value)) << value;
}

TEST_F(SettingsTest, CopyOnlyClearsWhatWouldTouchTheSystem) {
  SettingsImpl* settings = MakeSettings({L"--copyonly=1", L"--allusers=1", L"--setdefaultbrowser=1",
                                         Switch(switches::kInstallFolder, temp_.GetPath())});
  EXPECT_TRUE(settings->GetCopyOnly());
  EXPECT_FALSE(settings->GetAllUsers());
  EXPECT_FALSE(settings->GetDefaultBrowser());
  EXPECT_FALSE(settings->GetDesktopShortcut());
  EXPECT_FALSE(settings->GetStartMenuShortcut());
  EXPECT_FALSE(settings->GetQuickLaunchShortcut());
  EXPECT_FALSE(settings->GetPinnedShortcut());
  EXPECT_TRUE(settings->GetSingleProfile());
  EXPECT_EQ(kInstallModeStandalone, settings->GetMode());
  EXPECT_FALSE(settings->CanCreateShortcuts());
  EXPECT_FALSE(settings->SetDesktopShortcut(true));
  EXPECT_EQ(InstallOperation::kInstall, settings->GetOperation());
}

// Windows 7 and later have no Quick Launch bar: a plain installation there
// makes the other shortcuts only, unless the switch asks for it.
TEST_F(SettingsTest, QuickLaunchShortcutOnlyWhereWindowsHasTheBar) {
  ASSERT_TRUE(::IsWindows7OrGreater());
  SettingsImpl* settings = MakeSettings({});
  EXPECT_FALSE(settings->GetQuickLaunchShortcut());
  EXPECT_TRUE(settings->GetDesktopShortcut());
  EXPECT_TRUE(settings->GetStartMenuShortcut());
  EXPECT_TRUE(settings->GetPinnedShortcut());
  EXPECT_EQ("0",
            settings->ToCommandLine(false).GetSwitchValueASCII(switches::kQuickLaunchShortcut));
  settings = MakeSettings({L"--quicklaunchshortcut=1", L"--desktopshortcut=0"});
  EXPECT_TRUE(settings->GetQuickLaunchShortcut());
  EXPECT_FALSE(settings->GetDesktopShortcut());
  ASSERT_TRUE(settings->SetCopyOnly(true));
  ASSERT_TRUE(settings->SetCopyOnly(false));
  EXPECT_TRUE(settings->GetQuickLaunchShortcut());
  EXPECT_FALSE(settings->GetDesktopShortcut());
}

TEST_F(SettingsTest, StatisticsSwitches) {
  SettingsImpl* settings = MakeSettings({L"--enable-stats=0"});
  EXPECT_FALSE(settings->GetEnableTarnaStats());
  EXPECT_FALSE(settings->GetEnableInstallerStats());
  settings = MakeSettings({L"--enable-stats=0", L"--enable-installer-stats=1"});
  EXPECT_FALSE(settings->GetEnableTarnaStats());
  EXPECT_TRUE(settings->GetEnableInstallerStats());
}

// Each switch, as a user types it, reaches its own flag, and the backend is
// told that flag under its own switch.
TEST_F(SettingsTest, EachSwitchCarriesItsOwnFlag) {
  using Getter = bool (Settings::*)() const;
  struct Case {
    const wchar_t* given;
    const char* written;
    Getter getter;
  } const kCases[] = {
      {L"copyonly", "copyonly", &Settings::GetCopyOnly},
      {L"singleprofile", "singleprofile", &Settings::GetSingleProfile},
      {L"launchtarna", "launchtarna", &Settings::GetLaunchTarna},
      {L"launchbrowser", "launchtarna", &Settings::GetLaunchTarna},
      {L"allusers", "allusers", &Settings::GetAllUsers},
      {L"setdefaultbrowser", "setdefaultbrowser", &Settings::GetDefaultBrowser},
      {L"import-browser-data", "import-browser-data", &Settings::GetImportBrowserData},
      {L"enable-stats", "enable-stats", &Settings::GetEnableTarnaStats},
      {L"enable-installer-stats", "enable-installer-stats", &Settings::GetEnableInstallerStats},
      {L"desktopshortcut", "desktopshortcut", &Settings::GetDesktopShortcut},
      {L"startmenushortcut", "startmenushortcut", &Settings::GetStartMenuShortcut},
      {L"quicklaunchshortcut", "quicklaunchshortcut", &Settings::GetQuickLaunchShortcut},
      {L"pintotaskbar", "pintotaskbar", &Settings::GetPinnedShortcut},
  };
  const std::wstring folder = Switch(switches::kInstallFolder, temp_.GetPath().Append(L"new"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.given);
    const bool by_default = (MakeSettings({folder})->*c.getter)();
    SettingsImpl* settings =
        MakeSettings({folder, std::wstring(L"--") + c.given + (by_default ? L"=0" : L"=1")});
    EXPECT_NE(by_default, (settings->*c.getter)());
    EXPECT_EQ(by_default ? "0" : "1",
              settings->ToCommandLine(false).GetSwitchValueASCII(c.written));
  }
  EXPECT_FALSE(MakeSettings({folder})->GetInstallCompanion());
  EXPECT_TRUE(MakeSettings({folder, L"--install-companion=0"})->GetInstallCompanion());
}

TEST_F(SettingsTest, CampaignChoicesFromTheTrackingData) {
  TrackingBlob tracking;
  tracking.SetString("utm.defbr", "false");
  tracking.SetString("utm.fsce", "true");
  SettingsImpl* settings = MakeSettings({L"--enable-stats=0"}, &tracking);
  EXPECT_TRUE(settings->ShouldRunImmediately());
  EXPECT_FALSE(settings->GetDefaultBrowser());
  EXPECT_TRUE(settings->GetEnableTarnaStats());
  EXPECT_FALSE(MakeSettings({})->ShouldRunImmediately());
}

TEST_F(SettingsTest, BackendCommandLineRoundTrip) {
  base::FilePath folder = temp_.GetPath().Append(L"new folder");
  SettingsImpl* front_end = MakeSettings(
      {Switch(switches::kInstallFolder, folder), L"--allusers=0", L"--desktopshortcut=0",
       L"--quicklaunchshortcut=1", L"--enable-stats=0", L"--import-browser-data=0",
       L"--setdefaultbrowser=1", L"--language=de", L"--import-bookmarks=chrome",
       Switch(switches::kProfileFolder, temp_.GetPath().Append(L"profile"))});
  ASSERT_EQ(InstallOperation::kInstall, front_end->GetOperation());
  base::CommandLine backend_line = front_end->ToCommandLine(false);
  EXPECT_TRUE(backend_line.HasSwitch(switches::kBackend));
  EXPECT_EQ(L"chrome", backend_line.GetSwitchValueNative(switches::kImportBookmarks));
  EXPECT_EQ("0", front_end->ToCommandLine(true).GetSwitchValueASCII(switches::kLaunchTarna));

  struct Snapshot {
    base::FilePath folder;
    std::wstring language;
    base::FilePath profile;
    std::vector<bool> flags;
    InstallOperation operation;
    bool operator==(const Snapshot&) const = default;
  };
  auto snapshot = [](const Settings& s) {
    return Snapshot{s.GetInstallFolder(),
                    s.GetLanguage(),
                    s.GetProfileFolder(),
                    {s.GetAllUsers(), s.GetCopyOnly(), s.GetSingleProfile(), s.GetDefaultBrowser(),
                     s.GetDesktopShortcut(), s.GetStartMenuShortcut(), s.GetQuickLaunchShortcut(),
                     s.GetPinnedShortcut(), s.GetImportBrowserData(), s.GetEnableTarnaStats(),
                     s.GetEnableInstallerStats(), s.GetLaunchTarna()},
                    s.GetOperation()};
  };
  Snapshot expected = snapshot(*front_end);
  EXPECT_FALSE(expected.flags[0]);
  EXPECT_EQ(folder, expected.folder);

  std::vector<std::wstring> backend_switches;
  base::CommandLine reread =
      base::CommandLine::FromString(L"setup.exe " + backend_line.GetArgumentsString());
  for (const auto& [name, value] : reread.GetSwitches())
    backend_switches.push_back(L"--" + std::wstring(name.begin(), name.end()) +
                               (value.empty() ? L"" : L"=" + value));
  SettingsImpl* backend = MakeSettings(backend_switches);
  EXPECT_TRUE(expected == snapshot(*backend));
}

TEST_F(SettingsTest, FreezingRefusesChangesAndDropsLateDetails) {
  SettingsImpl* settings = MakeSettings({Switch(switches::kInstallFolder, temp_.GetPath())});
  PathObserver second;
  settings->AddObserver(&second);
  settings->AddObserver(&second);
  EXPECT_TRUE(settings->SetStartMenuShortcut(false));
  EXPECT_EQ(1, second.settings_changes);
  settings->RemoveObserver(&second);

  ASSERT_TRUE(settings->SetInstallFolder(temp_.GetPath().Append(L"other")));
  EXPECT_TRUE(settings->IsFetchingFolderDetails());
  settings->SetModifiable(false);
  EXPECT_FALSE(settings->SetStartMenuShortcut(true));
  EXPECT_FALSE(settings->SetInstallFolder(temp_.GetPath().Append(L"third")));
  EXPECT_FALSE(settings->SetMode(kInstallModeStandalone));
  // The late details are dropped: the folder stays the one frozen.
  EXPECT_FALSE(WaitForPath(std::chrono::seconds(1)));
  EXPECT_EQ(temp_.GetPath(), settings->GetInstallFolder());
  EXPECT_FALSE(settings->GetStartMenuShortcut());
}

TEST_F(SettingsTest, InvalidReasons) {
  base::FilePath file = temp_.GetPath().Append(L"file");
  ASSERT_TRUE(base::WriteFile(file, "x"));
  SettingsImpl* settings = MakeSettings({L"--installfolder=relative\\folder"});
  EXPECT_EQ(kInvalidInstallPath, settings->GetInvalidReason());
  EXPECT_EQ(InstallOperation::kNone, settings->GetOperation());
  settings = MakeSettings({Switch(switches::kInstallFolder, file)});
  EXPECT_EQ(kInvalidInstallPath, settings->GetInvalidReason());

  // No room anywhere.
  InstallationFolderDetailsFactory previous =
      SetInstallationFolderDetailsFactory([]() -> std::unique_ptr<InstallationFolderDetails> {
        class Full : public InstallationFolderDetailsImpl {
         public:
          Full() : InstallationFolderDetailsImpl(nullptr) {}
          int64_t GetFreeDiskSpace(const base::FilePath&) const override { return 0; }
        };
        return std::make_unique<Full>();
      });
  settings = MakeSettings({Switch(switches::kInstallFolder, temp_.GetPath())});
  SetInstallationFolderDetailsFactory(previous);
  EXPECT_EQ(kNotEnoughDiskSpace, settings->GetInvalidReason());
  EXPECT_EQ(InstallOperation::kNone, settings->GetOperation());

  // The folder becomes usable again once it changes.
  ASSERT_TRUE(settings->SetInstallFolder(temp_.GetPath().Append(L"new")));
  ASSERT_TRUE(WaitForPath());
  EXPECT_EQ(kSettingsValid, settings->GetInvalidReason());
  EXPECT_EQ(InstallOperation::kInstall, settings->GetOperation());
}

TEST_F(SettingsTest, UninstallNeedsAnInstallation) {
  auto previous =
      SetInstalledBrowserProvider(std::make_unique<CurrentFolderProvider>(temp_.GetPath()));
  SettingsImpl* settings = MakeSettings({L"--uninstall", L"--backend"});
  EXPECT_EQ(kNoInstallationToUninstall, settings->GetInvalidReason());
  EXPECT_EQ(InstallOperation::kNone, settings->GetOperation());

  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"status"), ""));
  settings = MakeSettings({L"--uninstall", L"--backend", L"--deleteuserprofile=1"});
  EXPECT_EQ(InstallOperation::kUninstall, settings->GetOperation());
  EXPECT_TRUE(settings->GetDeleteProfile());
  base::CommandLine backend = settings->ToCommandLine(false);
  EXPECT_TRUE(backend.HasSwitch(switches::kUninstall));
  EXPECT_EQ("1", backend.GetSwitchValueASCII(switches::kDeleteUserProfile));
  EXPECT_FALSE(backend.HasSwitch(switches::kInstallFolder));
  SetInstalledBrowserProvider(std::move(previous));
}

TEST_F(SettingsTest, ExistingInstallationIsUpgradedWithItsChoices) {
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"status"), ""));
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"installer_prefs.json"),
                              R"({"enable_stats": false, "import_browser_data": false})"));
  SettingsImpl* settings =
      MakeSettings({Switch(switches::kInstallFolder, temp_.GetPath()), L"--desktopshortcut=1"});
  EXPECT_EQ(InstallOperation::kUpgrade, settings->GetOperation());
  // The installation has no shortcuts; only the switch given brings one.
  EXPECT_TRUE(settings->GetDesktopShortcut());
  EXPECT_FALSE(settings->GetStartMenuShortcut());
  EXPECT_FALSE(settings->GetEnableTarnaStats());
  EXPECT_FALSE(settings->GetEnableInstallerStats());
  EXPECT_FALSE(settings->GetImportBrowserData());
  EXPECT_FALSE(settings->SetCopyOnly(true));

  base::CommandLine backend = settings->ToCommandLine(false);
  EXPECT_TRUE(backend.HasSwitch(switches::kInstall));
  for (const char* name : {switches::kSingleProfile, switches::kCopyOnly, switches::kAllUsers})
    EXPECT_FALSE(backend.HasSwitch(name)) << name;

  settings = MakeSettings(
      {Switch(switches::kInstallFolder, temp_.GetPath()), L"--register-tarna-as-protocol-handler"});
  EXPECT_EQ(InstallOperation::kRegisterProtocolHandlers, settings->GetOperation());
}

TEST_F(SettingsTest, ModeChangesAlwaysReportTheFolder) {
  SettingsImpl* settings = MakeSettings({L"--copyonly=1"});
  ASSERT_EQ(kInstallModeStandalone, settings->GetMode());
  // Back from standalone without shortcut switches: every shortcut, Quick
  // Launch included, which a default installation leaves out.
  ASSERT_TRUE(settings->SetMode(kInstallModeCurrentUser));
  ASSERT_TRUE(WaitForPath());
  EXPECT_EQ(kInstallModeCurrentUser, settings->GetMode());
  EXPECT_TRUE(settings->GetDesktopShortcut());
  EXPECT_TRUE(settings->GetStartMenuShortcut());
  EXPECT_TRUE(settings->GetQuickLaunchShortcut());
  EXPECT_TRUE(settings->GetPinnedShortcut());
  EXPECT_FALSE(settings->GetSingleProfile());
  EXPECT_EQ(settings->GetDefaultInstallFolder(kInstallFolderFromStandard),
            settings->GetInstallFolder());

  // The same mode again leaves the default folder as it is: the folder is
  // still reported, or a silent run would wait for ever.
  int reports = observer_.path_changes;
  ASSERT_TRUE(settings->SetMode(kInstallModeCurrentUser));
  ASSERT_TRUE(WaitForPath());
  EXPECT_EQ(reports + 1, observer_.path_changes);

  // So is a folder the user chose, which no mode moves.
  ASSERT_TRUE(settings->SetInstallFolder(temp_.GetPath()));
  ASSERT_TRUE(WaitForPath());
  ASSERT_TRUE(settings->SetMode(kInstallModeAllUsers));
  ASSERT_TRUE(WaitForPath());
  EXPECT_EQ(temp_.GetPath(), settings->GetInstallFolder());
  EXPECT_EQ(kInstallModeAllUsers, settings->GetMode());
}

class SettingsStreamCountTest : public SettingsTest {
 protected:
  static constexpr wchar_t kEntries[2][16] = {L"TarnaTestOne", L"TarnaTestTwo"};

  void TearDown() override {
    base::win::RegKey uninstall(HKEY_CURRENT_USER, GetUninstallRegistryKey().c_str(),
                                KEY_ALL_ACCESS);
    for (const wchar_t* entry : kEntries) uninstall.DeleteKey(entry);
    SettingsTest::TearDown();
  }

  void AddEntry(const wchar_t* name) {
    base::win::RegKey entry(HKEY_CURRENT_USER, (GetUninstallRegistryKey() + L"\\" + name).c_str(),
                            KEY_ALL_ACCESS);
    std::string stream =
        branding::GetChannel() == branding::kStreamVesper ? "vesper" : branding::GetStreamName();
    entry.WriteValue(L"Publisher", L"Tarna Software");
    entry.WriteValue(L"DisplayName",
                     (L"Tarna " + std::wstring(stream.begin(), stream.end()) + L" 1.0").c_str());
  }
};

TEST_F(SettingsStreamCountTest, TwoInstallationsOfTheStream) {
  auto previous =
      SetInstalledBrowserProvider(std::make_unique<CurrentFolderProvider>(temp_.GetPath()));
  AddEntry(kEntries[0]);
  EXPECT_TRUE(MakeSettings({L"--uninstall"})->IsSingleStreamInstallation());
  AddEntry(kEntries[1]);
  EXPECT_FALSE(MakeSettings({L"--uninstall"})->IsSingleStreamInstallation());
  // A backend does not look.
  EXPECT_TRUE(MakeSettings({L"--uninstall", L"--backend"})->IsSingleStreamInstallation());
  SetInstalledBrowserProvider(std::move(previous));
}

}  // namespace
}  // namespace installer
