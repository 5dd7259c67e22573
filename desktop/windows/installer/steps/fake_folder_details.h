// Folder details for tests: every answer is a plain member that a test sets.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_FOLDER_DETAILS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_FOLDER_DETAILS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class FakeFolderDetails : public InstallationFolderDetails {
 public:
  void Initialize(const base::FilePath&, int) override {}
  const InstallationStatus* GetStatusRecord() const override { return status ? &*status : nullptr; }
  const base::FilePath& GetPath() const override { return path; }
  const base::FilePath& GetNearestExistingFolder() const override { return path; }
  FolderStatus GetStatus() const override { return kFolderUsable; }
  const std::vector<LowSpaceVolume>& GetLowSpaceVolumes() const override { return low_space; }
  bool IsExistingInstallation() const override { return status.has_value(); }
  bool HasStarter() const override { return false; }
  const InstallerError& GetStatusError() const override { return no_error; }
  const std::string& GetStatusFileText() const override { return empty_text; }
  const std::wstring& GetWelcomeUrl() const override { return welcome_url; }
  bool HasDesktopShortcut() const override { return desktop_shortcut; }
  RecordedChoice GetEnableStats() const override { return kChoiceNotRecorded; }
  bool HasWriteAccess() const override { return true; }
  RecordedChoice GetImportBrowserData() const override { return kChoiceNotRecorded; }
  bool IsHttpHandler() const override { return http_handler; }
  const std::wstring& GetLanguage() const override { return language; }
  int GetReserved() const override { return 0; }
  const std::vector<base::FilePath>& GetPinnedItems() const override { return pinned; }
  const std::vector<base::FilePath>& GetSecondaryPinnedItems() const override {
    return secondary_pinned;
  }
  const base::FilePath& GetProfileFolder() const override { return profile_folder; }
  bool HasQuickLaunchShortcut() const override { return quick_launch_shortcut; }
  const base::FilePath& GetStartMenuFolder() const override { return start_menu_folder; }
  bool HasStartMenuFolder() const override { return !start_menu_folder.empty(); }
  const std::string& GetTrackingData() const override { return empty_text; }
  bool IsDesktopShortcutForOtherTarget() const override { return desktop_foreign; }
  bool ArePinnedItemsForOtherTarget() const override { return pinned_foreign; }
  bool IsQuickLaunchShortcutForOtherTarget() const override { return quick_launch_foreign; }
  bool IsStartMenuShortcutForOtherTarget() const override { return start_menu_foreign; }
  RecordedChoice GetSingleProfile() const override { return kChoiceNotRecorded; }
  bool HasStartMenuShortcut() const override { return start_menu_shortcut; }
  bool IsFeatureEnabled(std::string_view) const override { return false; }

  base::FilePath path;
  std::optional<InstallationStatus> status;
  std::wstring welcome_url;
  std::wstring language;
  bool http_handler = false;
  bool desktop_shortcut = false;
  bool start_menu_shortcut = false;
  bool quick_launch_shortcut = false;
  bool desktop_foreign = false;
  bool start_menu_foreign = false;
  bool quick_launch_foreign = false;
  bool pinned_foreign = false;
  std::vector<base::FilePath> pinned;
  std::vector<base::FilePath> secondary_pinned;
  base::FilePath profile_folder;
  base::FilePath start_menu_folder;

 private:
  const std::vector<LowSpaceVolume> low_space;
  const std::string empty_text;
  const InstallerError no_error;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_FOLDER_DETAILS_H_
