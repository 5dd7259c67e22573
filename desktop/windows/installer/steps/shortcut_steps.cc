#include "desktop/windows/installer/steps/shortcut_steps.h"

#include <utility>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/move_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {
namespace {

constexpr wchar_t kShortcutExtension[] = L".lnk";
constexpr wchar_t kAppIdPrefix[] = L"TarnaSoftware.TarnaWebBrowser.";
// The stream whose shortcut carries the localized browser name.
constexpr int kLocalizedNameChannel = 4;
constexpr int kPinMode = 0;

// The campaign that asks for a partner's shortcut beside the browser's.
constexpr char kPartnerMedium[] = "pb";

struct Partner {
  const char* name;
  const wchar_t* address;
};
constexpr Partner kRussianPartner = {"vk", branding::kPartnerSiteRu};
constexpr Partner kDefaultPartner = {"facebook", branding::kPartnerSiteDefault};
constexpr wchar_t kRussianLanguage[] = L"ru";

struct LocationKeys {
  ShortcutLocation location;
  int all_users_key;
  int current_user_key;
};
constexpr LocationKeys kLocationKeys[] = {
    {ShortcutLocation::kDesktop, base::DIR_COMMON_DESKTOP, base::DIR_USER_DESKTOP},
    {ShortcutLocation::kStartMenu, base::DIR_COMMON_START_MENU, base::DIR_START_MENU},
    {ShortcutLocation::kQuickLaunch, base::DIR_USER_QUICK_LAUNCH, base::DIR_USER_QUICK_LAUNCH},
};

bool SameFolder(const base::FilePath& a, const base::FilePath& b) {
  return base::FilePath::CompareEqualIgnoreCase(a.StripTrailingSeparators().value(),
                                                b.StripTrailingSeparators().value());
}

}  // namespace

base::FilePath GetShortcutFolder(ShortcutLocation location, bool all_users) {
  for (const LocationKeys& keys : kLocationKeys) {
    if (keys.location != location) continue;
    base::FilePath folder;
    base::PathService::Get(all_users ? keys.all_users_key : keys.current_user_key, &folder);
    return folder;
  }
  return {};
}

std::wstring GetShortcutFileName() {
  if (branding::GetChannel() == kLocalizedNameChannel)
    return l10n::GetLocalizedString(IDS_BROWSER_SHORTCUT_NAME) + kShortcutExtension;
  const branding::BrandingConfig& config = branding::GetBrandingConfig();
  return base::UTF8ToWide(config.GetVisibleProductName() + config.GetShortcutSuffix()) +
         kShortcutExtension;
}

ShortcutStep::ShortcutStep(InstallerStepContext* context, std::string name,
                           std::unique_ptr<TaskbandUtils> taskband)
    : InstallerStep(context, std::move(name)), taskband_(std::move(taskband)) {}

bool ShortcutStep::IsShortcutPathOfOurs(const base::FilePath& path) {
  if (!path.IsAbsolute() ||
      !base::FilePath::CompareEqualIgnoreCase(path.Extension(), kShortcutExtension)) {
    return false;
  }
  for (const LocationKeys& keys : kLocationKeys) {
    for (bool all_users : {false, true}) {
      const base::FilePath folder = GetShortcutFolder(keys.location, all_users);
      if (!folder.empty() && SameFolder(folder, path.DirName())) return true;
    }
  }
  LOG(WARNING) << "Leaving alone " << path << ", which is not in a shortcut folder";
  return false;
}

base::FilePath* ShortcutStep::StatusField(ShortcutLocation location) const {
  switch (location) {
    case ShortcutLocation::kDesktop:
      return &new_status()->desktop_shortcut;
    case ShortcutLocation::kStartMenu:
      return &new_status()->start_menu_shortcut;
    case ShortcutLocation::kQuickLaunch:
      return &new_status()->quick_launch_shortcut;
  }
  return nullptr;
}

bool ShortcutStep::DeleteThroughTransaction(const base::FilePath& path) {
  InstallerError error;
  if (context()->GetTransaction()->Run(std::make_unique<DeleteFileOperation>(path, false), &error))
    return true;
  LOG(WARNING) << "Shortcut left: " << error.message;
  return false;
}

bool ShortcutStep::CreateShortcuts(const Request& request) {
  base::win::ShortcutProperties properties;
  properties.target = request.target;
  properties.working_dir = request.target.DirName();
  properties.app_id = kAppIdPrefix + new_status()->app_id;

  const std::wstring name = GetShortcutFileName();
  VLOG(1) << "Using shortcut name " << name;
  VLOG(1) << "Creating master shortcut";
  const base::FilePath master = package_folder().Append(name);
  VLOG(1) << "Creating master shortcut at " << master;
  if (!base::win::CreateOrUpdateShortcutLink(master, properties,
                                             base::win::ShortcutOperation::kCreateAlways)) {
    LOG(ERROR) << "Failed to create shortcut at " << master;
    return false;
  }
  if (request.pin) {
    VLOG(1) << "Pinning master shortcut";
    if (!taskband_->PinToTaskbar(context()->GetInstallSubfolderPath(), master, kPinMode))
      LOG(ERROR) << "Failed pinning " << master;
  }

  for (ShortcutLocation location : request.locations) {
    const base::FilePath folder = GetShortcutFolder(location, settings().all_users);
    if (folder.empty()) continue;
    const base::FilePath destination = folder.Append(name);
    // An old shortcut of the same name is moved aside, to come back on
    // rollback.
    DeleteThroughTransaction(destination);
    InstallerError error;
    if (context()->GetTransaction()->Run(std::make_unique<CopyFileOperation>(master, destination),
                                         &error)) {
      *StatusField(location) = destination;
    } else {
      LOG(WARNING) << "Shortcut not placed: " << error.message;
    }
  }
  return !request.pin || CreatePartnerShortcut(properties);
}

// A partner campaign also pins a shortcut to the partner's site.
bool ShortcutStep::CreatePartnerShortcut(const base::win::ShortcutProperties& master) {
  std::string medium;
  context()->GetTrackingData().GetString(kTrackingMediumPath, &medium);
  const base::FilePath resources = version_folder().Append(kResourcesFolderName);
  if (medium != kPartnerMedium && !base::PathExists(resources.Append(kTrackingUserAgentFileName)))
    return true;

  const Partner& partner =
      settings().language == kRussianLanguage ? kRussianPartner : kDefaultPartner;
  base::win::ShortcutProperties properties = master;
  properties.arguments = partner.address;
  properties.icon = resources.Append(base::UTF8ToWide(std::string(partner.name) + "_icon.ico"));
  properties.icon_index = 0;
  properties.app_id = kAppIdPrefix + new_status()->GetSecondaryAppId();
  const base::FilePath path =
      package_folder().Append(base::UTF8ToWide(partner.name) + kShortcutExtension);
  VLOG(1) << "Creating " << partner.name << " shortcut at " << path;
  if (!base::win::CreateOrUpdateShortcutLink(path, properties,
                                             base::win::ShortcutOperation::kCreateAlways)) {
    LOG(ERROR) << "Failed to create " << partner.name << " shortcut at " << path;
    return false;
  }
  VLOG(1) << "Pinning " << partner.name << " shortcut";
  if (!taskband_->PinToTaskbar(context()->GetInstallSubfolderPath(), path, kPinMode))
    LOG(ERROR) << "Failed pinning " << partner.name << ": " << path;
  return true;
}

void ShortcutStep::UnpinShortcuts(const std::vector<base::FilePath>& shortcuts) {
  for (const base::FilePath& shortcut : shortcuts) {
    VLOG(1) << "Unpinning shortcut " << shortcut;
    const bool unpinned = taskband_->UnpinFromTaskbar(shortcut);
    VLOG(1) << "Unpinning " << (unpinned ? "successful" : "failed");
    DeleteThroughTransaction(shortcut);
  }
}

InstallShortcutsStep::InstallShortcutsStep(InstallerStepContext* context,
                                           std::unique_ptr<TaskbandUtils> taskband)
    : ShortcutStep(context, step_names::kInstallShortcuts, std::move(taskband)) {}

void InstallShortcutsStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  if (settings().copy_only) return;
  LOG(INFO) << "Installing shortcuts";
  Request request;
  request.target = folder_details()->GetPath().Append(kStarterFileName);
  request.pin = settings().pin_to_taskbar;
  const char* scope = settings().all_users ? "common" : "user";
  if (settings().desktop_shortcut) {
    VLOG(2) << "Preparing  to set up shortcut on " << scope << " desktop";
    request.locations.push_back(ShortcutLocation::kDesktop);
  }
  if (settings().start_menu_shortcut) {
    VLOG(2) << "Preparing  to set up shortcut in " << scope << " start menu";
    request.locations.push_back(ShortcutLocation::kStartMenu);
  }
  if (settings().quick_launch_shortcut) {
    VLOG(2) << "Preparing  to set up shortcut in user quick launch";
    request.locations.push_back(ShortcutLocation::kQuickLaunch);
  }
  CreateShortcuts(request);
}

UpdateShortcutsStep::UpdateShortcutsStep(InstallerStepContext* context,
                                         std::unique_ptr<TaskbandUtils> taskband)
    : ShortcutStep(context, step_names::kUpdateShortcuts, std::move(taskband)) {}

bool UpdateShortcutsStep::NeedsRenaming() const {
  const InstallationStatus* old_status = folder_details()->GetStatusRecord();
  if (!old_status) return false;
  const std::wstring current = base::FilePath(GetShortcutFileName()).RemoveExtension().value();
  for (const base::FilePath* path :
       {&old_status->desktop_shortcut, &old_status->start_menu_shortcut,
        &old_status->quick_launch_shortcut}) {
    if (!path->empty() && path->BaseName().RemoveExtension().value() != current) {
      LOG(INFO) << "Shortcuts need to be renamed";
      return true;
    }
  }
  return false;
}

void UpdateShortcutsStep::HandleLocation(ShortcutLocation location, bool rename,
                                         std::vector<ShortcutLocation>* recreate) {
  const InstallationFolderDetails* details = folder_details();
  const InstallationStatus* old_status = details->GetStatusRecord();
  base::FilePath old_path;
  bool existed = false;
  bool wanted = false;
  bool foreign = false;
  switch (location) {
    case ShortcutLocation::kDesktop:
      VLOG(1) << "Handling desktop shortcut:";
      if (old_status) old_path = old_status->desktop_shortcut;
      existed = details->HasDesktopShortcut();
      wanted = settings().desktop_shortcut;
      foreign = details->IsDesktopShortcutForOtherTarget();
      break;
    case ShortcutLocation::kStartMenu:
      VLOG(1) << "Handling start menu shortcut:";
      if (old_status) old_path = old_status->start_menu_shortcut;
      existed = details->HasStartMenuShortcut();
      wanted = settings().start_menu_shortcut;
      foreign = details->IsStartMenuShortcutForOtherTarget();
      break;
    case ShortcutLocation::kQuickLaunch:
      VLOG(1) << "Handling quick launch shortcut:";
      if (old_status) old_path = old_status->quick_launch_shortcut;
      existed = details->HasQuickLaunchShortcut();
      wanted = settings().quick_launch_shortcut;
      foreign = details->IsQuickLaunchShortcutForOtherTarget();
      break;
  }
  // What the status says was ours is only touched where ours would be.
  const bool old_is_ours = IsShortcutPathOfOurs(old_path);
  if (existed && !old_is_ours) existed = false;

  if (existed && !wanted) {
    VLOG(1) << "Removing shortcut";
    DeleteThroughTransaction(old_path);
  } else if (existed && wanted && !foreign && !rename) {
    *StatusField(location) = old_path;
  } else if (existed && wanted && !foreign) {
    VLOG(1) << "Moving shortcut";
    const base::FilePath new_path =
        GetShortcutFolder(location, settings().all_users).Append(GetShortcutFileName());
    InstallerError error;
    const bool moved = context()->GetTransaction()->Run(
        std::make_unique<MoveFileOperation>(old_path, new_path), &error);
    if (!moved) LOG(WARNING) << "Shortcut not moved: " << error.message;
    *StatusField(location) = moved ? new_path : old_path;
  } else if (existed && wanted) {
    VLOG(1) << "Recreating shortcut";
    DeleteThroughTransaction(old_path);
    recreate->push_back(location);
  } else if (wanted) {
    VLOG(1) << "Preparing to add shortcut";
    recreate->push_back(location);
  }
}

bool UpdateShortcutsStep::DecidePin(bool rename) {
  VLOG(1) << "Handling pinned shortcut:";
  if (settings().autoupdate && settings().all_users) return false;
  const std::vector<base::FilePath>& pinned = folder_details()->GetPinnedItems();
  if (pinned.empty()) return settings().pin_to_taskbar;
  if (!settings().pin_to_taskbar) {
    VLOG(1) << "Unpinning existing shortcuts";
    UnpinShortcuts(pinned);
    return false;
  }
  if (folder_details()->ArePinnedItemsForOtherTarget() || rename) {
    VLOG(1) << "Unpinning existing shortcuts (with repin)";
    UnpinShortcuts(pinned);
    return true;
  }
  // The existing pins stay as they are.
  return false;
}

void UpdateShortcutsStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  if (settings().copy_only) return;
  LOG(INFO) << "Updating shortcuts";
  const bool rename = NeedsRenaming();
  Request request;
  for (ShortcutLocation location :
       {ShortcutLocation::kDesktop, ShortcutLocation::kStartMenu, ShortcutLocation::kQuickLaunch})
    HandleLocation(location, rename, &request.locations);
  request.pin = DecidePin(rename);
  request.target = folder_details()->GetPath().Append(kStarterFileName);
  CreateShortcuts(request);
}

RemoveShortcutsStep::RemoveShortcutsStep(InstallerStepContext* context,
                                         std::unique_ptr<TaskbandUtils> taskband)
    : ShortcutStep(context, step_names::kRemoveShortcuts, std::move(taskband)) {}

void RemoveShortcutsStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  LOG(INFO) << "Removing shortctus.";
  const InstallationFolderDetails* details = folder_details();
  if (!details->GetPinnedItems().empty()) {
    VLOG(1) << "Unpinning shortcuts";
    UnpinShortcuts(details->GetPinnedItems());
  }
  if (!details->GetSecondaryPinnedItems().empty()) {
    VLOG(1) << "Unpinning extra shortcuts";
    UnpinShortcuts(details->GetSecondaryPinnedItems());
  }

  const InstallationStatus* old_status = details->GetStatusRecord();
  if (old_status) {
    const struct {
      bool present;
      const char* log;
      const base::FilePath* path;
    } kShortcuts[] = {
        {details->HasDesktopShortcut(), "Removing desktop shortcut.",
         &old_status->desktop_shortcut},
        {details->HasStartMenuShortcut(), "Removing start menu shortcut.",
         &old_status->start_menu_shortcut},
        {details->HasQuickLaunchShortcut(), "Removing quick launch shortcut.",
         &old_status->quick_launch_shortcut},
    };
    for (const auto& shortcut : kShortcuts) {
      if (!shortcut.present || !IsShortcutPathOfOurs(*shortcut.path)) continue;
      VLOG(1) << shortcut.log;
      DeleteThroughTransaction(*shortcut.path);
    }
  }

  if (details->HasStartMenuFolder()) {
    VLOG(1) << "Removing temporary shortcut folder.";
    DeleteThroughTransaction(details->GetStartMenuFolder());
  }
}

}  // namespace installer
