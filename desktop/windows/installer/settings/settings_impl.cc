/*
 * Holds the mode flags, the folder's details, the operation and the invalid reason, and keeps them
 * in step. The constructor reads the switches and then asks for a folder; the details come back
 * later through a fetcher, and OnFolderDetailsFetched derives the operation from them, reworks the
 * flags and tells the observers. Setters refuse once modifiable_ is false and otherwise report
 * flag changes at once. What is special about a flag mostly comes from its row in kFlagSwitches,
 * which the loops here share with the command line code.
 */
#include "desktop/windows/installer/settings/settings_impl.h"

#include <versionhelpers.h>

#include <algorithm>
#include <utility>

#include "base/base_paths.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/threading/sequenced_task_runner_handle.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/installed_browser.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/win32_path.h"
#include "desktop/windows/installer/settings/settings_flag_switches.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace installer {

namespace {

// The flags the log lists, in its order.
constexpr SettingsImpl::Flag kLoggedFlags[] = {
    SettingsImpl::kAllUsers,
    SettingsImpl::kCopyOnly,
    SettingsImpl::kDefaultBrowser,
    SettingsImpl::kEnableInstallerStats,
    SettingsImpl::kEnableTarnaStats,
    SettingsImpl::kImportBrowserData,
    SettingsImpl::kLaunchTarna,
    SettingsImpl::kSingleProfile,
    SettingsImpl::kDesktopShortcut,
    SettingsImpl::kPinnedShortcut,
    SettingsImpl::kQuickLaunchShortcut,
    SettingsImpl::kStartMenuShortcut,
};

// Compared exactly, so "True" or "1" in the tracking data means off.
constexpr char kTrackingTrue[] = "true";

}  // namespace

// The handler state comes from the fetched folder details, so call this after they have arrived;
// before that it describes the initial, empty details.
AssociationChoices GetAssociationChoices(const Settings& settings, bool silent) {
  AssociationChoices choices;
  choices.install_folder = settings.GetInstallFolder();
  choices.copy_only = settings.GetCopyOnly();
  choices.default_browser = settings.GetDefaultBrowser();
  choices.all_users = settings.GetAllUsers();
  choices.silent = silent;
  choices.is_http_handler = settings.GetFolderDetails().IsHttpHandler();
  return choices;
}

// The folder candidates are filled first because every default folder is computed from them, and
// the flags are read before a folder is chosen because the default depends on the all users and
// copy only modes. |options| is asked again whenever details arrive, so it must stay valid as long
// as the settings do.
SettingsImpl::SettingsImpl(const base::FilePath& command_line_folder, int architecture,
                           bool has_payload_manager, FolderDetailsFetcherFactory fetcher_factory,
                           const base::CommandLine& command_line,
                           InstallerCommandLineOptions* options)
    : folder_details_(CreateInstallationFolderDetails()),
      fetcher_factory_(std::move(fetcher_factory)),
      architecture_(architecture),
      no_payload_manager_(!has_payload_manager),
      run_immediately_(command_line.HasSwitch(switches::kRunImmediately)),
      command_line_(command_line),
      options_(options) {
  folder_candidates_.command_line = command_line_folder.NormalizePathSeparators();
  folder_candidates_.standalone = FindStandaloneDefault(IsAutoupdateRun());
  folder_candidates_.registry = ReadLastInstallPath(static_cast<Architecture>(architecture_));

  VLOG(1) << "Obtaining system language";
  // The call returns the language really in use, and that is what is kept; SetLanguage does the
  // same.
  language_ = l10n::SetLocalizationLanguage(L"");
  VLOG(1) << "Initializing settings";

  // An uninstallation works on the folder of the current installation, so default folders,
  // tracking choices and the installation switches play no part here.
  if (IsUninstallRun()) {
    ReadUninstallSwitches();
    SetInstallFolder(GetCurrentInstallationFolder());
    return;
  }
  if (HasSwitch(switches::kLanguage))
    SetLanguage(command_line_.GetSwitchValueNative(switches::kLanguage));
  ReadFlagsFromCommandLine();
  // Must follow the command line, which resets all flags first; run the other way round, the
  // tracking choices would be wiped.
  ReadTrackingChoices();
  ChooseInitialFolder();
}

SettingsImpl::~SettingsImpl() {
  VLOG(1) << "Destroying settings";
  // The reply holds only a weak pointer, so one that still arrives after this does nothing.
  if (pending_fetcher_) pending_fetcher_->Cancel();
}

bool SettingsImpl::IsUninstallRun() const { return options_->IsUninstall(); }

bool SettingsImpl::IsAutoupdateRun() const { return options_->IsAutoupdate(); }

// Takes both values or neither: when one of them is missing, the flags and run_immediately_ stay
// as the command line left them. A copy ignores the data altogether.
void SettingsImpl::ReadTrackingChoices() {
  if (GetCopyOnly()) return;
  TrackingBlob* tracking = options_->GetTrackingDataStore();
  std::string default_browser;
  std::string enable_stats;
  if (!tracking || !tracking->GetString(kTrackingDefaultBrowserPath, &default_browser) ||
      !tracking->GetString(kTrackingEnableStatsPath, &enable_stats)) {
    return;
  }
  // A campaign that chose for the user starts the installation at once.
  run_immediately_ = true;
  LOG(INFO) << "defbr:" << default_browser;
  flags_[kDefaultBrowser] = default_browser == kTrackingTrue;
  LOG(INFO) << "fsce:" << enable_stats;
  flags_[kEnableTarnaStats] = enable_stats == kTrackingTrue;
}

// Ends in a pending fetch on either path, so the operation is not known yet when the constructor
// returns.
void SettingsImpl::ChooseInitialFolder() {
  // Asks the registry alone, to tell a remembered folder from a standard one. With a 64-bit
  // package, no folder on the command line and a remembered folder below the 32-bit Program Files,
  // that folder is only probed first.
  base::FilePath remembered = GetDefaultInstallFolder(kInstallFolderFromRegistry);
  base::FilePath program_files_x86;
  // A 64-bit package does not follow a 32-bit installation's folder into the
  // 32-bit Program Files unless an installation is really there.
  if (architecture_ == kArchitectureX64 && folder_candidates_.command_line.empty() &&
      !remembered.empty() &&
      base::PathService::Get(base::DIR_PROGRAM_FILESX86, &program_files_x86) &&
      IsParentFolderIgnoringCase(program_files_x86, remembered)) {
    VLOG(1) << "Setting install folder to: " << remembered;
    // The special reply decides between this folder and the standard one; the ordinary reply would
    // settle on it even when it is empty.
    RequestFolderDetails(remembered, &SettingsImpl::OnRememberedX64FolderFetched);
    return;
  }
  SetInstallFolder(GetDefaultInstallFolder(kInstallFolderFromAnySource));
}

// Flags not named here end up off: single profile, copy only and the companion.
void SettingsImpl::SetDefaultFlags() {
  // The profile choice of an uninstallation comes from its own switch, read
  // once; going back to the command line's choices for an installation found
  // in the folder must not lose it.
  const bool delete_profile = flags_[kDeleteProfile];
  flags_.reset();
  flags_[kDeleteProfile] = delete_profile;
  flags_[kLaunchTarna] = true;
  // A silent run never asks for elevation, so only a token that is already
  // elevated counts as an administrator there.
  flags_[kAllUsers] = GetSecurityUtils()->IsUserAdmin(!options_->IsSilent());
  flags_[kDefaultBrowser] = branding::GetChannel() == branding::kStreamSteady && !IsAutoupdateRun();
  flags_[kImportBrowserData] = true;
  flags_[kEnableTarnaStats] = true;
  flags_[kEnableInstallerStats] = true;
  flags_[kDesktopShortcut] = true;
  flags_[kStartMenuShortcut] = true;
  // Windows 7 and later have no Quick Launch bar of their own.
  flags_[kQuickLaunchShortcut] = !::IsWindows7OrGreater();
  flags_[kPinnedShortcut] = true;
}

// Entering a copy clears every flag that touches the system. Leaving one brings back only the four
// shortcuts, so all users, default browser and the companion stay off until something sets them. A
// desktop shortcut switch of "0" is honoured on leaving: the flag is turned on and then read back
// to off. Observers are not told here; that is left to the caller.
void SettingsImpl::SetCopyOnlyFlags(bool copy_only) {
  if (!modifiable_) return;
  flags_[kCopyOnly] = copy_only;
  for (const FlagSwitch& row : kFlagSwitches) {
    if (copy_only && row.touches_system) {
      flags_[row.flag] = false;
    } else if (!copy_only && row.restored_after_copy) {
      // Whoever leaves a copy asks for an installation with shortcuts:
      // every one of them, Quick Launch's too.
      flags_[row.flag] = true;
      ReadFlagSwitch(row);
    }
  }
}

// Used for values from switches and from an existing installation. If the stats switch says "0"
// and the installer stats switch is absent, both flags go off; if the latter is given, its own
// value stands whichever of the two is handled first.
void SettingsImpl::TakeFlagValue(const FlagSwitch& row, bool value) {
  flags_[row.flag] = value;
  if (row.follower != kFlagCount && !HasSwitch(FlagSwitchOf(row.follower).name))
    flags_[row.follower] = value;
}

// Changes this one flag without its follower, so a choice made in the front end does not spill
// over to another. Observers are told even when the value stays the same.
bool SettingsImpl::ChangeFlag(Flag flag, bool value) {
  if (!modifiable_) return false;
  flags_[flag] = value;
  VLOG(1) << FlagSwitchOf(flag).log_name << " set to: " << OneOrZero(value);
  // Goes through a copy of the list, so an observer may add or remove observers from inside its
  // call without upsetting the loop. One that is removed during the round still gets this call.
  for (SettingsObserver* observer : std::vector(observers_)) observer->OnSettingsChanged();
  return true;
}

bool SettingsImpl::SetLaunchTarna(bool value) { return ChangeFlag(kLaunchTarna, value); }

// A copy must not register with the system, so the request is refused before anything changes or
// is reported.
bool SettingsImpl::SetDefaultBrowser(bool value) {
  return !GetCopyOnly() && ChangeFlag(kDefaultBrowser, value);
}

bool SettingsImpl::SetImportBrowserData(bool value) {
  return ChangeFlag(kImportBrowserData, value);
}

bool SettingsImpl::SetEnableInstallerStats(bool value) {
  return ChangeFlag(kEnableInstallerStats, value);
}

bool SettingsImpl::SetEnableTarnaStats(bool value) { return ChangeFlag(kEnableTarnaStats, value); }

bool SettingsImpl::SetDesktopShortcut(bool value) {
  return !GetCopyOnly() && ChangeFlag(kDesktopShortcut, value);
}

bool SettingsImpl::SetStartMenuShortcut(bool value) {
  return ChangeFlag(kStartMenuShortcut, value);
}

bool SettingsImpl::SetQuickLaunchShortcut(bool value) {
  return ChangeFlag(kQuickLaunchShortcut, value);
}

// Outside an uninstall run the flag has no meaning and its switch is not read, so the change is
// refused.
bool SettingsImpl::SetDeleteProfile(bool value) {
  return IsUninstallRun() && ChangeFlag(kDeleteProfile, value);
}

bool SettingsImpl::SetInstallCompanion(bool value) {
  return !GetCopyOnly() && ChangeFlag(kInstallCompanion, value);
}

// Does not use ChangeFlag because several flags move together; observers hear of them once, after
// all are set. An upgrade is refused since it keeps the mode of the installation it finds.
bool SettingsImpl::SetCopyOnly(bool value) {
  if (!modifiable_ || operation_ == InstallOperation::kUpgrade) return false;
  SetCopyOnlyFlags(value);
  VLOG(1) << FlagSwitchOf(kCopyOnly).log_name << " set to: " << OneOrZero(value);
  for (SettingsObserver* observer : std::vector(observers_)) observer->OnSettingsChanged();
  return true;
}

bool SettingsImpl::SetSingleProfile(bool value) {
  return operation_ != InstallOperation::kUpgrade && ChangeFlag(kSingleProfile, value);
}

// Refused for a copy as well, whose all users flag has to stay clear.
bool SettingsImpl::SetAllUsers(bool value) {
  return operation_ != InstallOperation::kUpgrade && !GetCopyOnly() && ChangeFlag(kAllUsers, value);
}

bool SettingsImpl::SetMode(InstallMode mode) {
  VLOG(2) << "Changing Settings using SetMode";
  if (!modifiable_) return false;
  // Both folders must be taken before any flag changes: the default depends on the mode, and asked
  // for later it would be that of the new mode, which the current folder need not match.
  const std::vector<base::FilePath> defaults = GetDefaultInstallFolders();
  const base::FilePath current = GetInstallFolder();
  // Case is ignored, so a default folder typed in other letter case still counts as not chosen by
  // the user.
  const bool folder_is_default =
      std::any_of(defaults.begin(), defaults.end(), [&](const base::FilePath& folder) {
        return base::FilePath::CompareEqualIgnoreCase(folder.value(), current.value());
      });
  // An explicit switch or an installation being upgraded outranks what the mode implies for the
  // profile.
  const bool keep_single_profile =
      HasSwitch(switches::kSingleProfile) || operation_ == InstallOperation::kUpgrade;

  bool result;
  if (mode == kInstallModeStandalone) {
    if (!keep_single_profile) flags_[kSingleProfile] = true;
    // Refused during an upgrade, yet the folder step below still runs, because the caller is
    // promised an OnPathChanged.
    result = SetCopyOnly(true);
  } else {
    if (!keep_single_profile) flags_[kSingleProfile] = false;
    // Has to come before the all users change, which is only made once the settings are no longer
    // a copy. Observers therefore get OnSettingsChanged twice on this path.
    result = SetCopyOnly(false);
    if (result && operation_ != InstallOperation::kUpgrade && !GetCopyOnly())
      result = ChangeFlag(kAllUsers, mode == kInstallModeAllUsers);
  }
  // A folder the user did not choose follows the mode; one they chose stays,
  // and so does a default that the new mode shares. Either way the
  // observers hear that the folder is settled.
  if (folder_is_default)
    result = SetInstallFolder(
        GetDefaultInstallFolder(kInstallFolderFromRegistry | kInstallFolderFromStandard));
  else
    PostPathUnchanged();
  return result;
}

bool SettingsImpl::SetInstallFolder(const base::FilePath& path) {
  return SetInstallFolderText(path.value());
}

// Compares with the folder last asked for, not the one last fetched. Asking again while that
// folder is still being fetched does not restart the fetch: the posted task finds it pending and
// stays silent, and the fetch gives the answer.
bool SettingsImpl::SetInstallFolderText(const std::wstring& text) {
  base::FilePath path(text);
  VLOG(1) << "Setting install folder to: " << path;
  if (!modifiable_) return false;
  if (requested_folder_ && *requested_folder_ == path) {
    PostPathUnchanged();
    return true;
  }
  RequestFolderDetails(path, &SettingsImpl::OnFolderDetailsFetched);
  return true;
}

// Skips the comparison made in SetInstallFolderText, so the same folder is really read again. It
// prefers the folder last asked for, which may be ahead of the one whose details are held.
void SettingsImpl::RefreshFolderDetails() {
  VLOG(1) << "Refreshing folder details";
  RequestFolderDetails(requested_folder_.value_or(GetInstallFolder()),
                       &SettingsImpl::OnFolderDetailsFetched);
}

bool SettingsImpl::SetLanguage(const std::wstring& language) {
  if (!modifiable_) return false;
  // Already in use counts as success, without a notification.
  if (language == language_) return true;
  language_ = language;
  VLOG(1) << "Attempt setting install_language_ to: " << language_;
  // The language that gets loaded may differ from the one asked for, so the stored value is
  // replaced with the one returned before observers look at it.
  language_ = l10n::SetLocalizationLanguage(language_);
  VLOG(1) << "Actual install_language_ set: " << language_;
  for (SettingsObserver* observer : std::vector(observers_)) observer->OnLanguageChanged();
  return true;
}

// Keeps at most one fetch alive: the older one is cancelled, so its details cannot overwrite those
// of the newer request. |reply| is the member that receives the details, which lets the same fetch
// serve an ordinary request or the start-up probe.
void SettingsImpl::RequestFolderDetails(const base::FilePath& path, FetchReply reply) {
  if (pending_fetcher_) pending_fetcher_->Cancel();
  // Noted at the time of the request and not on arrival, so that a repeated request can be
  // recognised while the fetch runs.
  requested_folder_ = path;
  // An autoupdate may take an older copy of the status when the file itself
  // is unusable or missing; an interactive run only when it is unusable.
  int recovery_mode = IsAutoupdateRun() ? kStatusRecoveryFromOldCopies : kStatusRecoveryNever;
  pending_fetcher_ = fetcher_factory_(path, recovery_mode);
  // Binding the weak pointer makes the reply a no-op once the settings are destroyed.
  pending_fetcher_->FetchStatus([self = weak_factory_.GetWeakPtr(),
                                 reply](std::unique_ptr<InstallationFolderDetails> details) {
    if (self) (self.get()->*reply)(std::move(details));
  });
}

// An existing installation makes the remembered folder final, and the details already fetched are
// used as they are. Otherwise they are dropped without telling the observers, who hear only of the
// standard folder that is fetched next.
void SettingsImpl::OnRememberedX64FolderFetched(
    std::unique_ptr<InstallationFolderDetails> details) {
  if (details->IsExistingInstallation()) {
    OnFolderDetailsFetched(std::move(details));
    return;
  }
  // This fetch has delivered its answer, so it is let go before SetInstallFolder starts another;
  // otherwise the new request would cancel a finished one.
  pending_fetcher_.reset();
  SetInstallFolder(GetDefaultInstallFolder(kInstallFolderFromStandard));
}

// Brings everything that depends on the folder up to date, then reports it. The order matters:
// flags go back to the command line's choices, the operation is chosen, and only then does the
// installation found there fill in what no switch decided.
void SettingsImpl::OnFolderDetailsFetched(std::unique_ptr<InstallationFolderDetails> details) {
  if (!modifiable_) return;
  pending_fetcher_.reset();
  folder_details_ = std::move(details);
  // Kept because the member is cleared next, and the flags have to be reset when the folder before
  // this one held an installation to upgrade, even if the new folder holds none.
  const InstallOperation previous_operation = operation_;
  // An unusable folder leaves it at kNone, so ToCommandLine names no operation for it.
  operation_ = InstallOperation::kNone;
  invalid_reason_ = kSettingsValid;
  LOG(INFO) << "Install folder set: " << folder_details_->GetPath();

  const bool existing = folder_details_->IsExistingInstallation();
  const FolderStatus status = folder_details_->GetStatus();
  // Fitness depends on the kind of run. Of the unfit states only kFolderInvalid is blamed on the
  // path; any other is reported as lack of space.
  if (!IsFolderFitFor(status, IsUninstallRun()))
    invalid_reason_ = status == kFolderInvalid ? kInvalidInstallPath : kNotEnoughDiskSpace;
  else if (IsUninstallRun() && !existing)
    invalid_reason_ = kNoInstallationToUninstall;

  if (invalid_reason_ == kSettingsValid) {
    LogFolderDetails();
    // Choices taken from an earlier folder's installation must not stick to
    // this one.
    if (previous_operation == InstallOperation::kUpgrade || existing) ReadFlagsFromCommandLine();
    ChooseOperation(existing);
    if (existing) {
      AdoptExistingInstallation();
    } else if (!IsUninstallRun() && !HasSwitch(switches::kSingleProfile)) {
      // With nothing recorded, the single profile follows the mode: on for a copy, off otherwise.
      // A recorded choice wins over that, and a switch, tested above, wins over both.
      flags_[kSingleProfile] = folder_details_->GetSingleProfile() == kChoiceNotRecorded
                                   ? GetCopyOnly()
                                   : folder_details_->GetSingleProfile() == kChoiceOn;
    }
    LogFlags();
    const std::wstring& language = folder_details_->GetLanguage();
    // An uninstallation speaks the installation's language even when a language switch is given;
    // any other run lets the switch win.
    if (!language.empty() && (IsUninstallRun() || !HasSwitch(switches::kLanguage)))
      SetLanguage(language);
  } else {
    VLOG(1) << "Invalid install folder";
  }
  // Reached for unusable folders too, so whoever waits for the folder is answered and can read the
  // invalid reason.
  NotifyPathChanged();
}

// The first match wins. The protocol handler switch counts only with an installation in the
// folder; without one the run falls through to a plain installation.
void SettingsImpl::ChooseOperation(bool existing_installation) {
  if (options_->IsFixDownloadableResources())
    operation_ = InstallOperation::kFixDownloadableResources;
  else if (IsUninstallRun())
    operation_ = InstallOperation::kUninstall;
  else if (existing_installation && HasSwitch(switches::kRegisterAsProtocolHandler))
    operation_ = InstallOperation::kRegisterProtocolHandlers;
  else if (existing_installation)
    operation_ = InstallOperation::kUpgrade;
  else
    operation_ = InstallOperation::kInstall;
  LOG(INFO) << "Operation: " << static_cast<int>(operation_);
}

// Call only when the details report an existing installation, because the status record is
// dereferenced without a test. The mode is taken from the record even against a switch, while the
// choices in the table give way to theirs.
void SettingsImpl::AdoptExistingInstallation() {
  VLOG(1) << "Using settings from existing installation";
  const InstallationFolderDetails& details = *folder_details_;
  const InstallationStatus& status = *details.GetStatusRecord();
  RecordStatsEvent<StatusParsedEvent>(GetStatusSourceName(status.source), kStatsLevelDefault);

  // Must precede the loop: for an installation that is not a copy it turns all four shortcuts on,
  // and the loop then corrects them to what really exists.
  SetCopyOnlyFlags(status.copy_only);
  flags_[kAllUsers] = status.all_users;
  // Only a recorded "on" is taken over; "off" and "not recorded" leave the value read from the
  // command line.
  if (details.GetSingleProfile() == kChoiceOn) flags_[kSingleProfile] = true;
  for (const FlagSwitch& row : kFlagSwitches) {
    if (!row.adopted || HasSwitch(row.name)) continue;
    const RecordedChoice choice = row.adopted(details, IsAutoupdateRun());
    // An unrecorded choice keeps the default or switch value. A recorded "off" for the stats also
    // turns off the installer stats, through the follower, unless that flag has its own switch. In
    // an autoupdate that finds no pinned items, the pinned shortcut goes off.
    if (choice != kChoiceNotRecorded) TakeFlagValue(row, choice == kChoiceOn);
  }
}

// Posted and not called directly, so the observers hear of it after the setter has returned, just
// as they do with a real fetch. The weak pointer covers settings destroyed before the task runs.
void SettingsImpl::PostPathUnchanged() {
  base::SequencedTaskRunnerHandle::Get()->PostTask([self = weak_factory_.GetWeakPtr()] {
    if (self) self->OnPathUnchanged();
  });
}

void SettingsImpl::OnPathUnchanged() {
  // A fetch started meanwhile ends the request with its own answer.
  if (pending_fetcher_) return;
  NotifyPathChanged();
}

void SettingsImpl::NotifyPathChanged() {
  for (SettingsObserver* observer : std::vector(observers_)) observer->OnPathChanged();
}

// Adding an observer twice has no effect, so it gets one call per change and one removal is
// enough.
void SettingsImpl::AddObserver(SettingsObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void SettingsImpl::RemoveObserver(SettingsObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The result follows the present all users and copy only flags, so the same |sources| can give
// another folder after a mode change.
base::FilePath SettingsImpl::GetDefaultInstallFolder(int sources) const {
  return GetDefaultInstallFolderFor(sources, static_cast<Architecture>(architecture_),
                                    GetAllUsers(), GetCopyOnly(), folder_candidates_);
}

std::vector<base::FilePath> SettingsImpl::GetDefaultInstallFolders() const {
  // A copy has the standalone folder as its only default. When none was found the list holds an
  // empty path, which no real folder equals.
  if (GetCopyOnly()) return {folder_candidates_.standalone.value_or(base::FilePath())};
  return {GetDefaultInstallFolderFor(kInstallFolderFromRegistry | kInstallFolderFromStandard,
                                     static_cast<Architecture>(architecture_), GetAllUsers(), false,
                                     folder_candidates_)};
}

SettingsSummary SettingsImpl::GetSettingsSummary() const {
  SettingsSummary summary;
  summary.make_default = GetDefaultBrowser();
  // Compared with the standard folder alone: a folder that was merely remembered in the registry
  // does not count as the default here, though SetMode treats it as one.
  summary.using_default_installation_folder = base::FilePath::CompareEqualIgnoreCase(
      GetInstallFolder().value(), GetDefaultInstallFolder(kInstallFolderFromStandard).value());
  // Depends on the write access found by the last fetch, so the summary describes the folder whose
  // details are held.
  summary.using_privileged_installation_folder =
      GetSecurityUtils()->RequiresElevation(GetAllUsers(), folder_details_->HasWriteAccess());
  summary.installation_mode = GetMode();
  summary.installation_operation = static_cast<int32_t>(operation_);
  summary.folder_tracking_data = folder_details_->GetTrackingData();
  return summary;
}

InstallMode SettingsImpl::GetMode() const {
  // Tested first because a copy has its all users flag cleared and would otherwise pass for a
  // current user installation.
  if (GetCopyOnly()) return kInstallModeStandalone;
  return GetAllUsers() ? kInstallModeAllUsers : kInstallModeCurrentUser;
}

// Lags behind a request: until the new details arrive this is still the previous folder.
base::FilePath SettingsImpl::GetInstallFolder() const { return folder_details_->GetPath(); }

void SettingsImpl::LogFlags() const {
  if (!VLOG_IS_ON(1)) return;
  for (Flag flag : kLoggedFlags)
    VLOG(1) << FlagSwitchOf(flag).log_name << ": " << OneOrZero(flags_[flag]);
  VLOG(1) << "language: " << language_;
}

void SettingsImpl::LogFolderDetails() const {
  if (!VLOG_IS_ON(1)) return;
  const InstallationFolderDetails& details = *folder_details_;
  VLOG(1) << "status for install folder:";
  // The nearest existing folder differs from the path only when the folder itself is not there
  // yet; then just its parent and the write access are worth logging.
  if (details.GetNearestExistingFolder() != details.GetPath()) {
    VLOG(1) << "valid_parent folder: " << details.GetNearestExistingFolder();
    VLOG(1) << "has_write_access: " << details.HasWriteAccess();
    return;
  }
  // May be null for a folder without an installation, hence the test where the product type is
  // logged.
  const InstallationStatus* status = details.GetStatusRecord();
  VLOG(1) << "installation_folder_problem: " << details.GetStatus();
  VLOG(1) << "existing_installation: " << details.IsExistingInstallation();
  VLOG(1) << "existing_installation_traces: " << details.HasStarter();
  VLOG(1) << "valid_parent folder: " << details.GetNearestExistingFolder();
  VLOG(1) << "desktop_shortcut_exists: " << details.HasDesktopShortcut();
  VLOG(1) << "enable_stats: " << details.GetEnableStats();
  VLOG(1) << "has_write_access: " << details.HasWriteAccess();
  VLOG(1) << "import_browser_data: " << details.GetImportBrowserData();
  VLOG(1) << "is_http_handler: " << details.IsHttpHandler();
  VLOG(1) << "language: " << details.GetLanguage();
  VLOG(1) << "old_product_type: " << (status ? GetStatusSourceName(status->source) : "");
  VLOG(1) << "pinned_shortcut_paths:";
  for (const base::FilePath& item : details.GetPinnedItems()) VLOG(1) << " * " << item;
  VLOG(1) << "profile_path: " << details.GetProfileFolder();
  VLOG(1) << "quick_launch_shortcut_exists: " << details.HasQuickLaunchShortcut();
  VLOG(1) << "temporary_shortcut_folder: " << details.GetStartMenuFolder();
  VLOG(1) << "temporary_shortcut_folder_exists: " << details.HasStartMenuFolder();
  VLOG(1) << "recreate_desktop_shortcut: " << details.IsDesktopShortcutForOtherTarget();
  VLOG(1) << "recreate_pinned_shortcut: " << details.ArePinnedItemsForOtherTarget();
  VLOG(1) << "recreate_quick_launch_shortcut: " << details.IsQuickLaunchShortcutForOtherTarget();
  VLOG(1) << "recreate_start_menu_shortcut: " << details.IsStartMenuShortcutForOtherTarget();
  VLOG(1) << "single_profile: " << details.GetSingleProfile();
  VLOG(1) << "start_menu_shortcut_exists: " << details.HasStartMenuShortcut();
  VLOG(1) << "welcome_url: " << details.GetWelcomeUrl();
}

}  // namespace installer
