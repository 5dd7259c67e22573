// The one implementation of Settings. Main thread only; it asks a fetcher
// for the details of every folder it is given and applies only the latest
// folder's details when they arrive.
#ifndef DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_IMPL_H_

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/memory/weak_ptr.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/service/default_install_folder.h"
#include "desktop/windows/installer/settings/settings.h"

namespace installer {

class InstallerCommandLineOptions;
struct FlagSwitch;

class SettingsImpl : public Settings {
 public:
  // |command_line| and |options| describe this process (in a product run the
  // process command line and its options) and must outlive the settings.
  // |architecture| is the package's; |has_payload_manager| whether the run
  // carries its package with it.
  SettingsImpl(const base::FilePath& command_line_folder, int architecture,
               bool has_payload_manager, FolderDetailsFetcherFactory fetcher_factory,
               const base::CommandLine& command_line, InstallerCommandLineOptions* options);
  SettingsImpl(const SettingsImpl&) = delete;
  SettingsImpl& operator=(const SettingsImpl&) = delete;
  ~SettingsImpl() override;

  base::FilePath GetDefaultInstallFolder(int sources) const override;
  std::vector<base::FilePath> GetDefaultInstallFolders() const override;
  InstallOperation GetOperation() const override { return operation_; }
  InvalidReason GetInvalidReason() const override { return invalid_reason_; }
  SettingsSummary GetSettingsSummary() const override;
  const InstallationFolderDetails& GetFolderDetails() const override { return *folder_details_; }
  bool IsFetchingFolderDetails() const override { return pending_fetcher_ != nullptr; }
  void AddObserver(SettingsObserver* observer) override;
  void RemoveObserver(SettingsObserver* observer) override;

  bool SetLaunchTarna(bool value) override;
  bool SetDefaultBrowser(bool value) override;
  bool SetImportBrowserData(bool value) override;
  bool SetEnableInstallerStats(bool value) override;
  bool SetEnableTarnaStats(bool value) override;
  bool SetDesktopShortcut(bool value) override;
  bool SetStartMenuShortcut(bool value) override;
  bool SetQuickLaunchShortcut(bool value) override;
  bool SetDeleteProfile(bool value) override;
  bool SetInstallCompanion(bool value) override;
  bool SetMode(InstallMode mode) override;
  bool CanChangeSettings() const override { return true; }
  bool CanCreateShortcuts() const override { return !GetCopyOnly(); }
  bool CanRegisterWithWindows() const override { return !GetCopyOnly(); }
  bool IsFreshInstall() const override { return operation_ == InstallOperation::kInstall; }
  bool IsSingleStreamInstallation() const override { return single_stream_installation_; }
  bool SetCopyOnly(bool value) override;
  bool SetSingleProfile(bool value) override;
  bool SetAllUsers(bool value) override;
  bool SetInstallFolder(const base::FilePath& path) override;
  bool SetInstallFolderText(const std::wstring& text) override;
  void RefreshFolderDetails() override;
  bool SetLanguage(const std::wstring& language) override;

  bool GetLaunchTarna() const override { return flags_[kLaunchTarna]; }
  bool GetDefaultBrowser() const override { return flags_[kDefaultBrowser]; }
  bool GetImportBrowserData() const override { return flags_[kImportBrowserData]; }
  bool GetEnableInstallerStats() const override { return flags_[kEnableInstallerStats]; }
  bool GetEnableTarnaStats() const override { return flags_[kEnableTarnaStats]; }
  bool GetDesktopShortcut() const override { return flags_[kDesktopShortcut]; }
  bool GetStartMenuShortcut() const override { return flags_[kStartMenuShortcut]; }
  bool GetQuickLaunchShortcut() const override { return flags_[kQuickLaunchShortcut]; }
  bool GetPinnedShortcut() const override { return flags_[kPinnedShortcut]; }
  bool GetDeleteProfile() const override { return flags_[kDeleteProfile]; }
  bool GetInstallCompanion() const override { return flags_[kInstallCompanion]; }
  InstallMode GetMode() const override;
  bool GetCopyOnly() const override { return flags_[kCopyOnly]; }
  bool GetSingleProfile() const override { return flags_[kSingleProfile]; }
  bool GetAllUsers() const override { return flags_[kAllUsers]; }
  base::FilePath GetInstallFolder() const override;
  const std::wstring& GetLanguage() const override { return language_; }
  const base::FilePath& GetProfileFolder() const override { return profile_folder_; }
  void CopyImportSwitches(base::CommandLine* command_line) const override;
  base::CommandLine ToCommandLine(bool no_launch) const override;
  bool IsModifiable() const override { return modifiable_; }
  void SetModifiable(bool modifiable) override { modifiable_ = modifiable; }
  int GetArchitecture() const override { return architecture_; }
  bool HasNoPayloadManager() const override { return no_payload_manager_; }
  bool ShouldRunImmediately() const override { return run_immediately_; }

  // The mode flags, by bit; their names are those the log shows.
  enum Flag {
    kCopyOnly,
    kSingleProfile,
    kLaunchTarna,
    kAllUsers,
    kDefaultBrowser,
    kImportBrowserData,
    kInstallCompanion,
    kEnableTarnaStats,
    kEnableInstallerStats,
    kDesktopShortcut,
    kStartMenuShortcut,
    kQuickLaunchShortcut,
    kPinnedShortcut,
    kDeleteProfile,
    kFlagCount,
  };

 private:
  using FetchReply = void (SettingsImpl::*)(std::unique_ptr<InstallationFolderDetails>);

  void ChooseInitialFolder();
  void ReadUninstallSwitches();
  void CountStreamInstallations();
  void ReadTrackingChoices();
  void ReadFlagsFromCommandLine();
  void SetDefaultFlags();
  // Reads the switch of |row| into its flag when it is present.
  void ReadFlagSwitch(const FlagSwitch& row);
  // Sets the flag of |row| and its follower.
  void TakeFlagValue(const FlagSwitch& row, bool value);
  void SetCopyOnlyFlags(bool copy_only);
  // A setter's common part: refused when frozen; logs and notifies.
  bool ChangeFlag(Flag flag, bool value);

  void RequestFolderDetails(const base::FilePath& path, FetchReply reply);
  void OnFolderDetailsFetched(std::unique_ptr<InstallationFolderDetails> details);
  void OnRememberedX64FolderFetched(std::unique_ptr<InstallationFolderDetails> details);
  void AdoptExistingInstallation();
  void ChooseOperation(bool existing_installation);
  // For a request that starts no fetch: OnPathChanged from a posted task.
  void PostPathUnchanged();
  void OnPathUnchanged();
  void NotifyPathChanged();

  void LogFlags() const;
  void LogFolderDetails() const;
  bool IsUninstallRun() const;
  bool IsAutoupdateRun() const;
  bool HasSwitch(const char* name) const { return command_line_.HasSwitch(name); }

  InstallOperation operation_ = InstallOperation::kNone;
  InvalidReason invalid_reason_ = kSettingsValid;
  std::bitset<kFlagCount> flags_;
  std::wstring language_;
  std::unique_ptr<InstallationFolderDetails> folder_details_;
  std::shared_ptr<InstallationFolderDetailsFetcher> pending_fetcher_;
  // The folder of the latest request; none before the first.
  std::optional<base::FilePath> requested_folder_;
  FolderDetailsFetcherFactory fetcher_factory_;
  std::vector<SettingsObserver*> observers_;
  bool modifiable_ = true;
  bool single_stream_installation_ = true;
  InstallFolderCandidates folder_candidates_;
  base::FilePath profile_folder_;
  const int architecture_;
  const bool no_payload_manager_;
  bool run_immediately_;

  const base::CommandLine& command_line_;
  InstallerCommandLineOptions* const options_;

  base::WeakPtrFactory<SettingsImpl> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_IMPL_H_
