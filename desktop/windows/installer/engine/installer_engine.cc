#include "desktop/windows/installer/engine/installer_engine.h"

#include <windows.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "base/base_paths.h"
#include "base/features/command_line_feature_reader.h"
#include "base/features/feature_registry.h"
#include "base/features/list_feature_reader.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/strings/wide_literal.h"
#include "base/threading/thread_task_runner_handle.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_engine_finalization.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/package_fetcher/held_folder.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/default_install_folder.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/signature_check.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/operation.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/installer/settings/settings_start_check.h"
#include "desktop/windows/installer/steps/status_entry_path.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "desktop/windows/installer/utils/file_version_utils.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"

namespace installer {

namespace {
// The runs whose steps copy files out of the package folder.
bool TakesFilesFromPackageFolder(InstallOperation operation) {
  return operation == InstallOperation::kInstall || operation == InstallOperation::kUpgrade ||
         operation == InstallOperation::kFixDownloadableResources;
}

// The folder the next installer proposes, and the value under the name an
// earlier 64-bit installer used, which would otherwise be read first.
constexpr auto kLastInstallPathValue =
    base::JoinWideLiterals(kLastInstallPathPrefix, L"{Stream}", kLastInstallPathSuffix);
constexpr auto kLegacyX64LastInstallPathValue =
    base::JoinWideLiterals(kLastInstallPathValue.chars, kLastInstallPathX64Suffix);
constexpr RegistryEntryTemplate kSetLastInstallPathRow = {.key = L"{CompanyRegistryKey}",
                                                          .value_name = kLastInstallPathValue.chars,
                                                          .type = REG_SZ,
                                                          .data = {.text = L"{InstallFolder}\\"}};
constexpr RegistryEntryTemplate kDeleteLegacyX64InstallPathRow = {
    .key = L"{CompanyRegistryKey}",
    .value_name = kLegacyX64LastInstallPathValue.chars,
    .type = kRegDeleteValue};
static_assert(HoldsOnlyKnownPlaceholders(kSetLastInstallPathRow) &&
              HoldsOnlyKnownPlaceholders(kDeleteLegacyX64InstallPathRow));

bool UsesInstallSubfolderSwitch(InstallOperation operation) {
  return operation != InstallOperation::kUninstall &&
         operation != InstallOperation::kFixDownloadableResources;
}

// The engine's run as its elevation sees it, for the length of one call.
class EngineElevationRequest : public ElevationRequest {
 public:
  explicit EngineElevationRequest(InstallerEngine* engine) : engine_(engine) {}

  base::CommandLine* OwnCommandLine() override { return engine_->command_line(); }
  const InstallerCommandLineOptions& Options() const override { return *engine_->options(); }
  base::CommandLine SettingsCommandLine() const override {
    return engine_->settings()->ToCommandLine(/*no_launch=*/true);
  }
  base::FilePath InstallFolder() const override { return engine_->GetInstallFolder(); }
  bool IsUninstallation() const override {
    return engine_->GetSettings().operation == InstallOperation::kUninstall;
  }
  InstallationStatusLoaderFactory StatusLoaderFactory() const override {
    return engine_->status_loader_factory();
  }
  void NotifyStartingNewMainProcess() override { engine_->NotifyStartingNewMainProcess(); }
  void NotifyReturnedToPreviousMainProcess() override {
    engine_->NotifyReturnedToPreviousMainProcess();
  }
  bool RunPackageSetupAfterElevation() override {
    return engine_->RunPackageSetup(/*post_elevated=*/true);
  }
  void RunTasksAfterElevation() override { installer::RunTasksAfterElevation(engine_); }
  void FinalizeInstallation() override { installer::FinalizeInstallation(engine_); }

 private:
  InstallerEngine* const engine_;
};

}  // namespace

InstallerEngine::InstallerEngine(std::unique_ptr<InstallerStepScheduler> scheduler,
                                 InstallationStatusLoaderFactory status_loader_factory,
                                 std::unique_ptr<InstallerEngineElevation> elevation,
                                 base::CommandLine* command_line,
                                 InstallerCommandLineOptions* options)
    : scheduler_(std::move(scheduler)),
      status_loader_factory_(status_loader_factory),
      elevation_(std::move(elevation)),
      command_line_(command_line),
      options_(options),
      task_runner_(base::ThreadTaskRunnerHandle::Get()),
      preparer_(std::make_unique<PackagePreparer>(std::make_unique<FileVersionUtilsImpl>(),
                                                  std::make_unique<LzmaUtil>(), this, this)) {}

InstallerEngine::~InstallerEngine() {
  // The front end may end, or this process be told to quit, before the run
  // has come to an end of its own: nothing half done is kept.
  if (state_ == State::kRunning) Cancel();
  package_ready_watcher_.StopWatching();
  interruption_watcher_.StopWatching();
  package_ready_event_.reset();
  interruption_event_.reset();
  preparer_.reset();
  undo_event_.reset();
  // Only a run that succeeded still has operations here.
  transaction_.Commit();
  saved_security_.reset();
}

void InstallerEngine::Run(Settings* settings) {
  LOG(INFO) << "Beginning installation";
  CHECK(!settings_ && !settings->IsFetchingFolderDetails());
  settings->SetModifiable(false);
  settings_ = settings;
  result_ = kResultNotFinished;

  InstallerCommandLineOptions* options = options_;
  run_settings_ = RunSettings();
  run_settings_.operation = settings->GetOperation();
  run_settings_.single_profile = settings->GetSingleProfile();
  run_settings_.import_browser_data = settings->GetImportBrowserData();
  run_settings_.enable_browser_stats = settings->GetEnableTarnaStats();
  run_settings_.language = settings->GetLanguage();
  run_settings_.profile_folder = settings->GetProfileFolder();
  run_settings_.copy_only = settings->GetCopyOnly();
  run_settings_.all_users = settings->GetAllUsers();
  run_settings_.desktop_shortcut = settings->GetDesktopShortcut();
  run_settings_.start_menu_shortcut = settings->GetStartMenuShortcut();
  run_settings_.quick_launch_shortcut = settings->GetQuickLaunchShortcut();
  run_settings_.pin_to_taskbar = settings->GetPinnedShortcut();
  run_settings_.delete_profile = settings->GetDeleteProfile();
  run_settings_.associations = GetAssociationChoices(*settings, options->IsSilent());
  run_settings_.inside_package = options->IsInsidePackage();
  run_settings_.autoupdate = options->IsAutoupdate();
  run_settings_.session_guid = options->GetSessionGuid();
  if (command_line_->HasSwitch(switches::kTempFolder))
    run_settings_.temp_folder = command_line_->GetSwitchValueNative(switches::kTempFolder);

  task_runner_->PostTask([this] { RunInstallation(); });
}

void InstallerEngine::AddObserver(InstallerObserver* observer) { observers_.AddObserver(observer); }

void InstallerEngine::RemoveObserver(InstallerObserver* observer) {
  observers_.RemoveObserver(observer);
}

void InstallerEngine::RunInstallation() {
  state_ = State::kRunning;
  if (run_settings_.operation == InstallOperation::kRegisterProtocolHandlers) {
    int total = 0;
    if (!scheduler_->ScheduleSteps(this, &uninstall_key_name_, &total))
      return ReportRecordedError();
    scheduler_->Start(task_runner_, this);
    return;
  }
  if (!CheckRunAllowed()) return;
  if (command_line_->HasSwitch(switches::kPostElevatedInstallTasks)) {
    LOG(INFO) << "Post elevation installation tasks only";
    EngineElevationRequest request(this);
    elevation_->RunPostElevationTasks(&request);
    return FinishSucceeded();
  }
  if (!WatchInterruption()) return;
  if (command_line_->HasSwitch(switches::kParentPid)) {
    unsigned pid = 0;
    if (base::StringToUint(command_line_->GetSwitchValueNative(switches::kParentPid), &pid))
      other_installer_pid_ = pid;
    VLOG(1) << "Second installer pid: " << other_installer_pid_;
  }
  bool stop = false;
  if (!MakeFolderWritable(&stop) || stop) return;

  InstallerError error;
  const base::FilePath path = GetInstallFolder();
  if (!transaction_.Run(std::make_unique<CreateFolderOperation>(path), &error)) {
    error.Append("Could not create installation folder", kResultCannotCreateFolder);
    return ReportError(error);
  }
  for (InstallerObserver& observer : observers_) observer.OnInstallFolderReady();

  if (command_line_->HasSwitch(switches::kWaitForPackage)) {
    VLOG(2) << "Need to wait for package";
    return WaitForPackage(false);
  }
  if (!preparer_->CreateInstallSubfolder(command_line_)) return ReportRecordedError();
  if (IsDirectUnpacking() && !IsRunningFromVersionFolder()) {
    for (InstallerObserver& observer : observers_) observer.OnEnteringPhase(kPhasePreparingPackage);
    InstallerError hold_error;
    if (!HoldPackageFolder(&hold_error)) return ReportError(hold_error);
    if (!preparer_->Prepare(command_line_) || !RunPackageSetup(false)) return ReportRecordedError();
    return FinishSucceeded();
  }
  RunStepsHere();
}

bool InstallerEngine::CheckRunAllowed() {
  if (!ValidateSettingsForStart(*settings_)) {
    AppendInstallerError("Cannot run the backend installer.");
    ReportRecordedError();
    return false;
  }
  if (run_settings_.operation != InstallOperation::kUpgrade && run_settings_.autoupdate) {
    ReportError(kResultAutoupdateNotUpgrade,
                base::StringPrintf("Settings operation invalid for autoupdate: %d\n",
                                   static_cast<int>(run_settings_.operation)));
    return false;
  }
  return true;
}

bool InstallerEngine::WatchInterruption() {
  const std::wstring name = MakeKernelObjectName(kInterruptionEventName, GetInstallFolder(), true);
  VLOG(1) << "Event name for interrupted installation: " << name;
  interruption_event_.reset(::OpenEventW(kInstallationEventAccess, FALSE, name.c_str()));
  if (!interruption_event_.is_valid()) {
    ReportError(kResultFailed, "Failed to open a handle to the installation interrupted event");
    return false;
  }
  if (!interruption_watcher_.StartWatchingOnce(interruption_event_.get(), this)) {
    ReportError(kResultFailed, "Failed to watch the installation interrupted event");
    return false;
  }
  return true;
}

// Makes sure the folder can be written, asking for rights where the user
// lacks them. |stop| is set when the run went on elsewhere (elevated).
bool InstallerEngine::MakeFolderWritable(bool* stop) {
  SecurityUtils* security = GetSecurityUtils();
  const bool admin = security->IsUserAdmin(false);
  VLOG(1) << "is_elevated_admin: " << admin;
  const base::FilePath path = GetInstallFolder();
  const InstallationFolderDetails& details = settings_->GetFolderDetails();
  const bool all_users = settings_->GetAllUsers();
  const bool single_profile = settings_->GetSingleProfile();

  if (all_users && !admin && options_->IsSilent()) {
    ReportError(kResultFailed, "Installation requires elevation, but cannot elevate when silent");
    return false;
  }

  bool test_access = true;
  bool writable = false;
  const bool existed = base::DirectoryExists(path);
  if (details.GetNearestExistingFolder() != path && !(all_users && !admin)) {
    VLOG(2) << "Using write permissions from the status";
    if (details.HasWriteAccess()) {
      InstallerError error;
      if (!transaction_.Run(std::make_unique<CreateFolderOperation>(path, all_users), &error)) {
        error.Append("Could not create installation folder", kResultFailed);
        ReportError(error);
        return false;
      }
    } else {
      test_access = false;
    }
  }
  // The package's own setup.exe runs from the folder that the backend before
  // it has already secured.
  if (all_users && admin && existed && run_settings_.operation != InstallOperation::kUninstall &&
      !IsRunningFromVersionFolder() && !SecureAllUsersFolder())
    return false;
  RememberInstallFolder();

  if (test_access)
    writable = security->HasAccess(path.value(), SE_FILE_OBJECT, kFolderReadWriteExecuteAccess);

  const bool single_profile_not_recorded = details.GetSingleProfile() != kChoiceOn;
  if (!writable && run_settings_.operation == InstallOperation::kInstall && single_profile &&
      single_profile_not_recorded) {
    ReportError(kResultInsufficientPrivileges,
                "Single profile installations are only allowed to locations where the user has "
                "write access");
    return false;
  }
  if (all_users && !admin) {
    VLOG(1) << "All users is set but we have no admin privs -> elevate";
    return RunElevatedInstead(stop);
  }
  if (run_settings_.operation == InstallOperation::kInstall && admin && single_profile &&
      single_profile_not_recorded) {
    std::unique_ptr<SavedSecurity> unused;
    security->GrantAccess(path.value(), SE_FILE_OBJECT, GENERIC_ALL, true, &unused);
  }
  LOG(INFO) << "Write privileges for install folder: " << writable;
  return writable || ObtainWriteAccess(admin, stop);
}

// SYSTEM's scheduled task runs the programs of an installation for all users
// and every user's browser loads them, so its folder is changed by the
// Administrators and SYSTEM only. A folder this run made has those rights
// from the start. An existing one is made safe: it and everything in it get
// them, and the Administrators as owner, at every installation, upgrade and
// repair (an older version's folder may have inherited loose rights). What
// others may have put in a folder that they could change stays, but can no
// longer be changed by them.
bool InstallerEngine::SecureAllUsersFolder() {
  SecurityUtils* security = GetSecurityUtils();
  const base::FilePath path = GetInstallFolder();
  if (security->OthersMayChangeFolder(path))
    LOG(WARNING) << "Users other than administrators could change " << path.value()
                 << "; only administrators may from now on";
  if (!security->SetFolderForAllUsers(path)) {
    ReportError(kResultFailed, "Could not set the rights of the installation folder", path.value());
    return false;
  }
  return true;
}

// The folder is not writable as things stand: grant the user access, or
// have an administrator's process do the run or grant it.
bool InstallerEngine::ObtainWriteAccess(bool admin, bool* stop) {
  SecurityUtils* security = GetSecurityUtils();
  const base::FilePath path = GetInstallFolder();
  std::unique_ptr<SavedSecurity> unused;
  if (security->GrantAccess(path.value(), SE_FILE_OBJECT, kFolderReadWriteExecuteAccess, true,
                            &unused))
    return true;
  if (admin) {
    ReportError(kResultInsufficientPrivileges,
                "Could not obtain write permissions to installation folder");
    return false;
  }
  if (security->IsUserAdmin(true)) {
    VLOG(1) << "Running elevated because of folder privileges";
    return RunElevatedInstead(stop);
  }
  LOG(INFO) << "Need temporary write permissions from administrative user";
  const bool single_profile = settings_->GetSingleProfile();
  const bool permanent = single_profile || command_line_->HasSwitch(switches::kComponents);
  EngineElevationRequest request(this);
  if (!elevation_->GetFolderPermission(&request, path, permanent, &undo_event_,
                                       &other_installer_pid_)) {
    ReportRecordedError();
    return false;
  }
  if (!security->HasAccess(path.value(), SE_FILE_OBJECT, kFolderReadWriteExecuteAccess)) {
    ReportError(kResultInsufficientPrivileges,
                "No write access to installation folder after attempting to get it via elevated "
                "process");
    return false;
  }
  return true;
}

// The run goes on in an elevated process; |stop| tells the caller that
// this one has ended.
bool InstallerEngine::RunElevatedInstead(bool* stop) {
  EngineElevationRequest request(this);
  if (!elevation_->RunElevated(&request)) {
    ReportRecordedError();
    return false;
  }
  VLOG(2) << "Succeeded elevated run";
  FinishSucceeded();
  *stop = true;
  return true;
}

// Runs in the transaction, so a run that does not end well leaves the value
// the previous installation wrote. Neither failure stops the run: the value
// only spares the user from choosing the folder again.
void InstallerEngine::RememberInstallFolder() {
  if (run_settings_.operation == InstallOperation::kUninstall ||
      run_settings_.operation == InstallOperation::kFixDownloadableResources ||
      settings_->GetCopyOnly() || run_settings_.autoupdate)
    return;
  VLOG(1) << "Saving last installation path.";
  std::unique_ptr<Operation> operation;
  RegistryEntry(kSetLastInstallPathRow, this).CreateOperation(HKEY_CURRENT_USER, &operation);
  InstallerError error;
  if (!operation) {
    LOG(ERROR) << "Could not convert kSetLastInstallPathRegOp";
  } else if (!transaction_.Run(std::move(operation), &error)) {
    LOG(WARNING) << error.message;
    LOG(WARNING) << "Could not write last installation path";
  }

  if (settings_->GetArchitecture() != kArchitectureX64) return;
  RegistryEntry(kDeleteLegacyX64InstallPathRow, this)
      .CreateOperation(HKEY_CURRENT_USER, &operation);
  InstallerError delete_error;
  if (!operation || !transaction_.Run(std::move(operation), &delete_error)) {
    LOG_IF(WARNING, !delete_error.message.empty()) << delete_error.message;
    LOG(WARNING) << "Could not delete legacy x64 last install path";
  }
}

void InstallerEngine::RunStepsHere() {
  for (InstallerObserver& observer : observers_) observer.OnEnteringPhase(kPhaseInstalling);
  const InstallationStatus* existing = GetExistingStatus();
  new_status_.copy_only = settings_->GetCopyOnly();
  new_status_.all_users = settings_->GetAllUsers();
  new_status_.path = GetInstallFolder();
  new_status_.version = branding::GetFullVersion();
  if (run_settings_.operation == InstallOperation::kUpgrade && existing &&
      !existing->app_id.empty()) {
    new_status_.app_id = existing->app_id;
  } else {
    new_status_.app_id = std::to_wstring(static_cast<long long>(std::time(nullptr)));
    VLOG(1) << "AppId for new installation: " << new_status_.app_id;
  }

  if (run_settings_.operation != InstallOperation::kUninstall) {
    const base::FilePath subfolder = command_line_->GetSwitchValuePath(switches::kInstallSubfolder);
    VLOG(1) << "Installation subfolder " << base::Excerpt(subfolder.value());
    new_status_.subfolder = subfolder;
  } else if (const std::optional<base::FilePath> version_folder =
                 existing ? ResolveStatusSubfolder(GetInstallFolder(), existing->subfolder)
                          : std::nullopt) {
    const std::wstring exe = base::UTF8ToWide(GetBrowserExeName());
    const base::FilePath browser = version_folder->Append(exe);
    InstallerError error;
    if (!transaction_.Run(std::make_unique<DeleteFileOperation>(browser, true, GetInstallFolder()),
                          &error)) {
      error.Append("Can't uninstall when " + GetBrowserExeName() + " is in use", kResultFileInUse);
      return ReportError(error);
    }
  }

  if (run_settings_.operation == InstallOperation::kUpgrade) ApplyExperimentsOfInstallation();
  if (settings_->GetFolderDetails().IsFeatureEnabled(kFeatureExperimentTest) !=
      base::IsFeatureEnabled(kFeatureExperimentTest))
    LOG(INFO) << "Changing the status of the test experiment.";

  InstallerError hold_error;
  if (TakesFilesFromPackageFolder(run_settings_.operation) && !HoldPackageFolder(&hold_error))
    return ReportError(hold_error);
  int total = 0;
  if (!scheduler_->ScheduleSteps(this, &uninstall_key_name_, &total)) return ReportRecordedError();
  for (InstallerObserver& observer : observers_) observer.OnTotalSteps(total);
  scheduler_->Start(task_runner_, this);
}

// An upgrade keeps the experiment states the installation was made with,
// unless the command line says otherwise.
void InstallerEngine::ApplyExperimentsOfInstallation() {
  std::shared_ptr<JsonPrefStore> prefs = PrefStorePool::GetInstance()->OpenJsonPrefStore(
      GetInstallFolder().Append(kInstallerPrefsFileName));
  const base::Value* experiments = nullptr;
  if (!prefs->GetValue(kInstallerExperimentsPref, &experiments) || !experiments->is_list()) return;
  base::FeatureRegistry* registry = base::GetFeatureRegistry();
  base::ListFeatureReader list_reader(experiments->GetList());
  registry->Initialize(&list_reader);
  base::CommandLineFeatureReader command_line_reader(*command_line_);
  registry->Initialize(&command_line_reader);
}

void InstallerEngine::WaitForPackage(bool post_elevated) {
  LOG(INFO) << "Need to wait for actual package";
  post_elevated_ = post_elevated;
  const std::wstring name = MakeKernelObjectName(kPackageReadyEventName, GetInstallFolder(), true);
  VLOG(1) << "Event name for package_ready: " << name;
  package_ready_event_.reset(::OpenEventW(kInstallationEventAccess, FALSE, name.c_str()));
  if (!package_ready_event_.is_valid())
    return ReportError(kResultFailed, "Failed to open a handle to the package ready event");
  if (::WaitForSingleObject(package_ready_event_.get(), 0) == WAIT_OBJECT_0)
    return OnPackageReadySignaled();
  if (!package_ready_watcher_.StartWatchingOnce(package_ready_event_.get(), this))
    return ReportError(kResultFailed, "Failed to watch the package ready event");
}

// The package folder is the user's and may outlive the front end that made
// it, whose clean-up of abandoned folders would then take it for one: held,
// it is neither removed nor renamed and replaced while this run takes files
// from it.
bool InstallerEngine::HoldPackageFolder(InstallerError* error) {
  if (package_folder_held_in_place_) return true;
  const base::FilePath folder = GetPackageFolder();
  package_folder_hold_ = HoldFolder(folder, FolderHold::kInPlace);
  package_folder_held_in_place_ = package_folder_hold_.is_valid();
  if (!package_folder_held_in_place_) {
    return error->SetFromWindowsError(kResultFailed,
                                      "Cannot hold the package folder " + folder.AsUTF8Unsafe(),
                                      ::GetLastError(), folder.value());
  }
  return true;
}

// Once the package's setup.exe takes over (and holds the folder itself), or
// the run has ended, the front end may remove the folder as it ends; the
// clean-up of another installer still may not.
void InstallerEngine::LoosenPackageFolderHold() {
  if (!package_folder_held_in_place_) return;
  package_folder_held_in_place_ = false;
  package_folder_hold_ = HoldFolder(GetPackageFolder(), FolderHold::kAgainstCleanUp);
}

void InstallerEngine::OnObjectSignaled(HANDLE object) {
  if (object == interruption_event_.get()) {
    LOG(INFO) << "Installation was interrupted";
    return Cancel();
  }
  if (object == package_ready_event_.get()) OnPackageReadySignaled();
}

void InstallerEngine::OnPackageReadySignaled() {
  if (state_ != State::kRunning) return;
  LOG(INFO) << "Package is ready";
  InstallerError hold_error;
  if (!HoldPackageFolder(&hold_error)) return ReportError(hold_error);
  if (IsDirectUnpacking()) {
    for (InstallerObserver& observer : observers_) observer.OnEnteringPhase(kPhasePreparingPackage);
    if (!preparer_->Prepare(command_line_)) return ReportRecordedError();
  }
  if (!RunPackageSetup(post_elevated_)) return ReportRecordedError();
  FinishSucceeded();
}

namespace {

// Whether |program| (held as |held|), which lies in the package folder that
// the front end fetched into and its user can write, may run with this
// process's rights: it must be a copy of this very program, which is what
// the front end puts there when there is no package to unpack, or a program
// its maker signed.
bool MayRunFromPackageFolder(const base::FilePath& program, HANDLE held) {
  base::FilePath own;
  if (base::PathService::Get(base::FILE_EXE, &own)) {
    const base::win::ScopedFileHandle own_file(::CreateFileW(
        own.value().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (own_file.is_valid() && base::ContentsEqual(own_file.get(), held)) return true;
  }
  std::string signature_log;
  if (VerifyFileSignature(program, &signature_log)) return true;
  LOG(ERROR) << "Neither this installer nor signed by its maker: " << program << "\n"
             << signature_log;
  return false;
}

}  // namespace

bool InstallerEngine::RunPackageSetup(bool post_elevated) {
  base::CommandLine setup = settings_->ToCommandLine(false);
  setup.SetProgram(
      (IsDirectUnpacking() ? GetVersionFolder() : GetPackageFolder()).Append(kSetupFileName));
  if (post_elevated) setup.AppendSwitch(switches::kPostElevatedInstallTasks);
  AppendCrashReporterPid(&setup);
  if (command_line_->HasSwitch(switches::kInstallSubfolder)) {
    setup.AppendSwitchNative(switches::kInstallSubfolder,
                             command_line_->GetSwitchValueNative(switches::kInstallSubfolder));
  }
  options_->AppendSwitches(&setup);

  // The version folder's program came out of the package this process
  // checked; the package folder's is checked here, and held from that check
  // until it has ended so that nothing else runs in its place.
  base::win::ScopedFileHandle held;
  if (!IsDirectUnpacking()) {
    const base::FilePath& program = setup.GetProgram();
    const std::string refusal =
        "Refusing the installer in the package folder " + program.AsUTF8Unsafe();
    held = base::HoldFileUnchanged(program);
    if (!held.is_valid())
      return SetInstallerErrorFromWindowsError(kResultFailed, refusal, ::GetLastError(),
                                               program.value());
    if (!MayRunFromPackageFolder(program, held.get()))
      return SetInstallerError(kResultFailed, refusal, program.value());
  }

  NotifyStartingNewMainProcess();
  LoosenPackageFolderHold();
  // The package's setup.exe carries the run on and the settings are not
  // read again until it has ended. It runs as this user and writes the
  // folder through a temporary grant of the helper's: that grant is given
  // back only when it has ended, by the reset that ends this run.
  Settings* settings = settings_;
  base::win::ScopedHandle undo_event = std::move(undo_event_);
  ResetRun();
  undo_event_ = std::move(undo_event);
  LOG(INFO) << "Running installer from the package with command line: "
            << setup.GetCommandLineExcerpt();
  base::LaunchOptions options;
  options.wait = true;
  base::Process process = base::LaunchProcess(setup, options);
  const DWORD launch_error = ::GetLastError();
  settings_ = settings;
  NotifyReturnedToPreviousMainProcess();

  if (!process.IsValid()) {
    return SetInstallerErrorFromWindowsError(
        kResultFailed, "Failed to start installer process from the package folder", launch_error);
  }
  const InstallerResult result = ResultFromProcessExitCode(process.Handle());
  if (result != kResultSuccess)
    return SetInstallerError(result, "Installer process did not complete successfully.");
  return true;
}

void InstallerEngine::NotifyStartingNewMainProcess() {
  for (InstallerObserver& observer : observers_) observer.OnStartingNewMainProcess(false);
}

void InstallerEngine::NotifyReturnedToPreviousMainProcess() {
  for (InstallerObserver& observer : observers_) observer.OnReturnedToPreviousMainProcess();
}

void InstallerEngine::Cancel() {
  // A finished run stays finished: in particular an interruption that the
  // front end sends once it has heard of success must not undo it.
  if (state_ != State::kRunning) {
    VLOG(1) << "Nothing to cancel: the run has ended";
    return;
  }
  state_ = State::kCancelled;
  RollBackAndTerminate();
}

void InstallerEngine::ReportError(InstallerResult code, std::string_view message,
                                  std::wstring_view path) {
  if (state_ != State::kRunning) {
    LOG(ERROR) << "Error after the run ended: " << message;
    return;
  }
  state_ = State::kFailed;
  result_ = code;
  const std::wstring path_text(path);
  const std::string message_text(message);
  LoosenPackageFolderHold();
  for (InstallerObserver& observer : observers_) observer.OnError(code, path_text, message_text);
  RollBackAndTerminate();
  LOG(ERROR) << message;
}

void InstallerEngine::ReportError(const InstallerError& error) {
  // A failure that recorded no code is still a failure.
  ReportError(error.failed() ? error.code : kResultFailed, error.message, error.path);
}

void InstallerEngine::ReportRecordedError() { ReportError(GetInstallerError()); }

void InstallerEngine::RollBackAndTerminate() {
  LOG(INFO) << "Installation cancelled";
  scheduler_->Cancel();
  transaction_.RollbackAll();
  ResetRun();
  for (InstallerObserver& observer : observers_) observer.OnTerminating();
}

void InstallerEngine::FinishSucceeded() {
  if (state_ != State::kRunning) return;
  LOG(INFO) << "Installation succeeded";
  state_ = State::kSucceeded;
  result_ = kResultSuccess;
  // No interruption can reach a finished run.
  interruption_watcher_.StopWatching();
  package_ready_watcher_.StopWatching();
  LoosenPackageFolderHold();
  for (InstallerObserver& observer : observers_) observer.OnSuccess();
  ResetRun();
}

void InstallerEngine::ResetRun() {
  if (saved_security_) GetSecurityUtils()->RestoreAccess(&saved_security_);
  if (undo_event_.is_valid()) ::SetEvent(undo_event_.get());
  settings_ = nullptr;
  uninstall_key_name_.clear();
}

const InstallationStatus* InstallerEngine::GetExistingStatus() const {
  return settings_ ? settings_->GetFolderDetails().GetStatusRecord() : nullptr;
}

base::FilePath InstallerEngine::GetVersionFolder() const {
  if (UsesInstallSubfolderSwitch(run_settings_.operation))
    return GetInstallFolder().Append(
        command_line_->GetSwitchValuePath(switches::kInstallSubfolder));
  const InstallationStatus* existing = GetExistingStatus();
  const std::optional<base::FilePath> version_folder =
      existing ? ResolveStatusSubfolder(GetInstallFolder(), existing->subfolder) : std::nullopt;
  return version_folder ? *version_folder : GetInstallFolder();
}

base::FilePath InstallerEngine::GetPackageFolder() const { return options_->GetPackageDir(); }

base::FilePath InstallerEngine::GetInstallFolder() const {
  return settings_ ? settings_->GetFolderDetails().GetPath() : base::FilePath();
}

base::FilePath InstallerEngine::GetSettingsInstallFolder() const {
  return settings_ ? settings_->GetInstallFolder() : base::FilePath();
}

const InstallationFolderDetails* InstallerEngine::GetFolderDetails() const {
  return settings_ ? &settings_->GetFolderDetails() : nullptr;
}

void InstallerEngine::ReportImportantEvent(std::string_view name) {
  for (InstallerObserver& observer : observers_) observer.OnImportantEvent(name);
}

bool InstallerEngine::IsExistingInstallation() const {
  return settings_ && settings_->GetFolderDetails().IsExistingInstallation();
}

bool InstallerEngine::IsMinimalPackage() const {
  return run_settings_.operation == InstallOperation::kFixDownloadableResources ||
         base::PathExists(GetVersionFolder().Append(kMinimalInstallMarkerFileName));
}

bool InstallerEngine::IsRunningFromVersionFolder() const {
  base::FilePath exe_folder;
  if (!base::PathService::Get(base::DIR_EXE, &exe_folder)) return false;
  exe_folder = exe_folder.StripTrailingSeparators();
  if (base::FilePath::CompareEqualIgnoreCase(
          exe_folder.value(), GetVersionFolder().StripTrailingSeparators().value())) {
    return true;
  }
  // A status whose version folder lies outside the installation names none
  // of its own: the backend that runs from a folder of the installation is
  // then the one that works, as it would for the recorded folder.
  const InstallationStatus* existing = GetExistingStatus();
  return !UsesInstallSubfolderSwitch(run_settings_.operation) && existing &&
         !ResolveStatusSubfolder(GetInstallFolder(), existing->subfolder) &&
         base::FilePath::CompareEqualIgnoreCase(
             exe_folder.DirName().value(), GetInstallFolder().StripTrailingSeparators().value());
}

bool InstallerEngine::IsDirectUnpacking() const {
  return IsDirectUnpackingRun(run_settings_.operation, options_->ForwardsPackageDir());
}

const TrackingBlob& InstallerEngine::GetTrackingData() const {
  return *options_->GetTrackingDataStore();
}

std::optional<std::wstring> InstallerEngine::GetPlaceholderValue(Placeholder placeholder) {
  switch (placeholder) {
    case Placeholder::kInstallFolder:
      return GetInstallFolder().value();
    case Placeholder::kVersion:
      return base::UTF8ToWide(branding::GetFullVersion());
    case Placeholder::kExecutable:
      return base::UTF8ToWide(GetBrowserExeName());
    case Placeholder::kProduct:
      return base::UTF8ToWide(branding::GetProductName());
    case Placeholder::kCompany:
      return base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName());
    case Placeholder::kCompanyRegistryKey:
      return GetProductRegistryKey();
    case Placeholder::kStream:
      return base::UTF8ToWide(branding::GetStreamName());
    case Placeholder::kUninstall:
      return uninstall_key_name_;
    case Placeholder::kHelpUrl:
      return base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("help"));
    case Placeholder::kCompanyUrl:
      return base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("homepage"));
    case Placeholder::kDownloadsUrl:
      return base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("download"));
    case Placeholder::kProgId:
      return base::UTF8ToWide(branding::GetProgId());
    // Only the rows that make the browser a protocol's or an extension's
    // handler hold these, with a resolver of their own.
    case Placeholder::kProtocol:
    case Placeholder::kExtension:
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<RegistryKeyRecord>* InstallerEngine::GetRegistryRecords(HKEY root) {
  if (!recording_registry_) return nullptr;
  return root == HKEY_LOCAL_MACHINE ? &new_status_.hklm_keys : &new_status_.hkcu_keys;
}

void InstallerEngine::OnStepStarting(std::string_view name) {
  for (InstallerObserver& observer : observers_) observer.OnStepStarting(name);
}

void InstallerEngine::OnStepFinished(std::string_view name, int attempt, int steps_done) {
  for (InstallerObserver& observer : observers_) observer.OnStepFinished(name, attempt, steps_done);
}

void InstallerEngine::OnAllStepsDone(bool success) {
  // A step that was under way when the run was cancelled finishes nothing.
  if (state_ != State::kRunning) return;
  if (!success) return ReportRecordedError();
  if (run_settings_.operation == InstallOperation::kInstall ||
      run_settings_.operation == InstallOperation::kUpgrade) {
    EngineElevationRequest request(this);
    elevation_->Finalize(&request);
  }
  FinishSucceeded();
}

void InstallerEngine::OnTotalSteps(int count) {
  for (InstallerObserver& observer : observers_) observer.OnTotalSteps(count);
}

void InstallerEngine::OnStepFinished(std::string_view name, int steps_done) {
  for (InstallerObserver& observer : observers_) observer.OnStepFinished(name, 0, steps_done);
}

}  // namespace installer
