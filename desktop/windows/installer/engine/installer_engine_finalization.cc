#include "desktop/windows/installer/engine/installer_engine_finalization.h"

#include <memory>
#include <vector>

#include "base/features/feature_registry.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/utf_string_conversions.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/browser_prefs_keys.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/installer/steps/component_installer.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"

namespace installer {
namespace {

constexpr char kStartMaximized[] = "start-maximized";

const std::vector<std::string>& ImportSwitches() {
  static const std::vector<std::string> kSwitches = {
      switches::kImportBookmarks, switches::kImportSession, switches::kImportTopSitesToQuickTiles};
  return kSwitches;
}

// The partner's edition files: the profile's copies follow the package's.
// True when the profile's content changed.
bool UpdateCustomContent(const ProfileUpdate& update) {
  const base::FilePath profile_content =
      update.profile_folder.Append(kCustomPartnerContentFileName);
  const base::FilePath profile_agent = update.profile_folder.Append(kTrackingUserAgentFileName);
  const base::FilePath resources = update.version_folder.Append(kResourcesFolderName);
  const base::FilePath package_content = resources.Append(kCustomPartnerContentFileName);
  const bool package_has_content = base::PathExists(package_content);
  const bool package_has_agent = base::PathExists(resources.Append(kTrackingUserAgentFileName));

  if (!package_has_content && !package_has_agent) {
    const bool had_content = base::PathExists(profile_content);
    const bool content_deleted = had_content && base::DeleteFile(profile_content);
    base::DeleteFile(profile_agent);
    VLOG(1) << "Removing tracking ua file from the user profile";
    return content_deleted;
  }
  if (!base::PathExists(profile_content) && !base::PathExists(profile_agent) &&
      update.keep_custom_partner_content && package_has_content) {
    VLOG(1) << "Installed new cutsom edition to the user profile";
    if (base::CopyFile(package_content, profile_content)) return true;
    LOG(WARNING) << "Failed to copy new custom edition file.";
  }
  return false;
}

void LaunchComponentTasks(const InstallationFolderDetails& details) {
  const InstallationStatus* status = details.GetStatusRecord();
  if (!details.IsExistingInstallation() || !status) return;
  for (const ComponentRecord& component : status->components) {
    // A component is where the installation put it, whatever its record says.
    const std::optional<base::FilePath> folder =
        GetComponentFolder(details.GetPath(), component.name);
    if (!folder) continue;
    base::CommandLine command_line(GetComponentInstallerPath(*folder, component.name));
    command_line.AppendSwitch(switches::kPostElevatedInstallTasks);
    command_line.AppendSwitchPath(switches::kInstallFolder, *folder);
    LOG(INFO) << "Launching " << component.name << " component subinstaller with command line "
              << command_line.GetCommandLineExcerpt();
    base::LaunchProcess(command_line, base::LaunchOptions());
  }
}

}  // namespace

void UpdateProfileAfterInstallation(const ProfileUpdate& update) {
  VLOG(1) << "User profile modifications";
  PrefStorePool* pool = PrefStorePool::GetInstance();
  const base::FilePath local_state_path = update.profile_folder.Append(kLocalStateFileName);
  const bool has_local_state = base::PathExists(local_state_path);
  const base::FilePath preferences_path = update.profile_folder.Append(kPreferencesFileName);
  {
    std::shared_ptr<JsonPrefStore> local_state = pool->OpenJsonPrefStore(local_state_path);
    const base::Value* locale = nullptr;
    if (local_state->GetValue(kAppLocalePref, &locale)) {
      VLOG(1) << "Updating user profile language";
      local_state->SetValue(kAppLocalePref, base::Value(base::WideToUTF8(update.language)));
    }
    if (!update.autoupdate) {
      std::shared_ptr<JsonPrefStore> preferences = pool->OpenJsonPrefStore(preferences_path);
      VLOG(1) << "Removing stat pref from the user profile";
      preferences->RemoveValue(kStatsCollectionPref);
    }
    if (!update.autoupdate && has_local_state && UpdateCustomContent(update)) {
      VLOG(1) << "Flag the fact that custom content was updated in profile.";
      local_state->SetValue(kCustomContentUpdatedPref, base::Value(true));
    }
  }
  // The browser may start next, and reads these once, at its start.
  pool->WaitForWrites(local_state_path);
  pool->WaitForWrites(preferences_path);
}

base::CommandLine MakeBrowserLaunchCommandLine(const base::FilePath& installation_folder,
                                               const base::CommandLine& own, bool upgrade) {
  base::CommandLine command_line(installation_folder.Append(kStarterFileName));
  command_line.CopySwitchesFrom(own, ImportSwitches());
  if (!upgrade) command_line.AppendSwitch(kStartMaximized);
  return command_line;
}

void RunTasksAfterElevation(InstallerEngine* engine) {
  VLOG(1) << "Running post elevation installation tasks.";
  const bool uninstall = engine->GetSettings().operation == InstallOperation::kUninstall;
  const InstallationFolderDetails& details = *engine->GetFolderDetails();
  if (!uninstall) {
    // The elevated run stored the status, in a folder this process may not
    // write: what is written here is not recorded.
    GetOsServices()->SetUpAssociations(
        GetAssociationChoices(*engine->settings(), engine->options()->IsSilent()),
        details.GetStatusRecord(), nullptr, nullptr);
  }
  LaunchComponentTasks(details);
  if (!uninstall) FinalizeInstallation(engine);
}

void FinalizeInstallation(InstallerEngine* engine) {
  LOG(INFO) << "Finalizing successful installation";
  const RunSettings& run = engine->GetSettings();
  const base::FilePath profile = engine->GetFolderDetails()->GetProfileFolder();
  if (!profile.empty()) {
    ProfileUpdate update;
    update.profile_folder = profile;
    update.version_folder = engine->GetVersionFolder();
    update.language = run.language;
    update.autoupdate = run.autoupdate;
    update.keep_custom_partner_content =
        base::IsFeatureEnabled(kBrowserFeatureKeepCustomPartnerContent);
    UpdateProfileAfterInstallation(update);
  }
  if (!engine->settings()->GetLaunchTarna()) return;
  const base::CommandLine command_line =
      MakeBrowserLaunchCommandLine(engine->GetInstallFolder(), *engine->command_line(),
                                   run.operation == InstallOperation::kUpgrade);
  LOG(INFO) << "Launching tarna with command line " << command_line.GetCommandLineExcerpt();
  base::LaunchOptions options;
  options.wait = true;
  base::LaunchProcess(command_line, options);
}

}  // namespace installer
