// The folder inspection behind InstallationFolderDetails. Runs on a worker
// of the task scheduler (see installation_folder_details_fetcher.h) and is
// read-only afterwards.
#ifndef DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_IMPL_H_

#include <memory>

#include "base/features/feature_registry.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"

namespace installer {

class InstalledBrowser;
class TaskbandUtils;

class InstallationFolderDetailsImpl : public InstallationFolderDetails {
 public:
  // |taskband_utils| may be null: pins are then not looked for.
  explicit InstallationFolderDetailsImpl(std::unique_ptr<TaskbandUtils> taskband_utils);
  InstallationFolderDetailsImpl(const InstallationFolderDetailsImpl&) = delete;
  InstallationFolderDetailsImpl& operator=(const InstallationFolderDetailsImpl&) = delete;
  ~InstallationFolderDetailsImpl() override;

  void Initialize(const base::FilePath& path, int recovery_mode) override;

  const InstallationStatus* GetStatusRecord() const override { return status_record_.get(); }
  const base::FilePath& GetPath() const override { return path_; }
  const base::FilePath& GetNearestExistingFolder() const override { return nearest_folder_; }
  FolderStatus GetStatus() const override { return status_; }
  const std::vector<LowSpaceVolume>& GetLowSpaceVolumes() const override {
    return low_space_volumes_;
  }
  bool IsExistingInstallation() const override { return status_record_ != nullptr; }
  bool HasStarter() const override { return has_starter_; }
  const InstallerError& GetStatusError() const override { return status_error_; }
  const std::string& GetStatusFileText() const override { return status_file_text_; }
  const std::wstring& GetWelcomeUrl() const override { return welcome_url_; }
  bool HasDesktopShortcut() const override { return has_desktop_shortcut_; }
  RecordedChoice GetEnableStats() const override { return enable_stats_; }
  bool HasWriteAccess() const override { return has_write_access_; }
  RecordedChoice GetImportBrowserData() const override { return import_browser_data_; }
  bool IsHttpHandler() const override { return is_http_handler_; }
  const std::wstring& GetLanguage() const override { return language_; }
  int GetReserved() const override { return reserved_; }
  const std::vector<base::FilePath>& GetPinnedItems() const override { return pinned_items_; }
  const std::vector<base::FilePath>& GetSecondaryPinnedItems() const override {
    return secondary_pinned_items_;
  }
  const base::FilePath& GetProfileFolder() const override { return profile_folder_; }
  bool HasQuickLaunchShortcut() const override { return has_quick_launch_shortcut_; }
  const base::FilePath& GetStartMenuFolder() const override { return start_menu_folder_; }
  bool HasStartMenuFolder() const override { return !start_menu_folder_.empty(); }
  const std::string& GetTrackingData() const override { return tracking_data_; }
  bool IsDesktopShortcutForOtherTarget() const override { return desktop_for_other_target_; }
  bool ArePinnedItemsForOtherTarget() const override { return pinned_for_other_target_; }
  bool IsQuickLaunchShortcutForOtherTarget() const override {
    return quick_launch_for_other_target_;
  }
  bool IsStartMenuShortcutForOtherTarget() const override { return start_menu_for_other_target_; }
  RecordedChoice GetSingleProfile() const override { return single_profile_; }
  bool HasStartMenuShortcut() const override { return has_start_menu_shortcut_; }
  bool IsFeatureEnabled(std::string_view name) const override;

 protected:
  // Free bytes on the volume whose root is |root| ("C:\"); -1 when unknown.
  virtual int64_t GetFreeDiskSpace(const base::FilePath& root) const;

 private:
  // Each check returns false, with its reason logged, when the path cannot
  // be used.
  bool CheckPath();
  bool InspectFolder(int recovery_mode);
  bool FindNearestExistingFolder();
  void CheckFreeSpace();
  void ReadInstallationDetails();
  void TestShortcuts();
  void TestShortcutsFor(const base::FilePath& target, bool own_target);
  void ReadInstallerPrefs(InstalledBrowser* browser);

  std::unique_ptr<TaskbandUtils> taskband_utils_;
  base::FeatureRegistry features_;

  base::FilePath path_;
  base::FilePath nearest_folder_;
  FolderStatus status_ = kFolderInvalid;
  std::vector<LowSpaceVolume> low_space_volumes_;
  std::unique_ptr<InstallationStatus> status_record_;
  bool has_starter_ = false;
  InstallerError status_error_;
  std::string status_file_text_;
  std::wstring welcome_url_;
  bool has_desktop_shortcut_ = false;
  bool has_start_menu_shortcut_ = false;
  bool has_quick_launch_shortcut_ = false;
  bool desktop_for_other_target_ = false;
  bool start_menu_for_other_target_ = false;
  bool quick_launch_for_other_target_ = false;
  bool pinned_for_other_target_ = false;
  RecordedChoice enable_stats_ = kChoiceNotRecorded;
  RecordedChoice import_browser_data_ = kChoiceNotRecorded;
  RecordedChoice single_profile_ = kChoiceNotRecorded;
  bool has_write_access_ = false;
  bool is_http_handler_ = false;
  std::wstring language_;
  // Nothing records it yet; it stays -1.
  int reserved_ = -1;
  std::vector<base::FilePath> pinned_items_;
  std::vector<base::FilePath> secondary_pinned_items_;
  base::FilePath profile_folder_;
  base::FilePath start_menu_folder_;
  std::string tracking_data_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_IMPL_H_
