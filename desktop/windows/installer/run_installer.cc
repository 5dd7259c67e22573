#include "desktop/windows/installer/run_installer.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/at_exit.h"
#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/environment.h"
#include "base/features/command_line_feature_reader.h"
#include "base/features/feature_registry.h"
#include "base/features/list_feature_reader.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/task/task_scheduler/task_scheduler.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/windows_version.h"
#include "components/prefs/json_pref_store.h"
#include "crash_reporter/crash_handler.h"
#include "crash_reporter/crash_reporter_launcher.h"
#include "crash_reporter/crash_reporter_process.h"
#include "crash_reporter/installer_crash_keys.h"
#include "crash_reporter/self_crash_guard.h"
#include "desktop/common/autoupdate/updatechecker/globalstorage_win.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"
#include "desktop/windows/installer/avro_stats/start_statistics.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/console_help.h"
#include "desktop/windows/installer/controllers/installer_controller.h"
#include "desktop/windows/installer/controllers/silent_installer_controller.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/helpers/download_folder.h"
#include "desktop/windows/installer/helpers/folder_permission_helper.h"
#include "desktop/windows/installer/helpers/uninstall_batch.h"
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/result/installer_names.h"
#include "desktop/windows/installer/result/installer_result.h"
#include "desktop/windows/installer/runner/backend_process_installer_runner_impl.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/browser_installation_provider.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status_file_loader.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/installed_browser.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/settings/settings_impl.h"
#include "desktop/windows/installer/ui/custom_message_box.h"
#include "desktop/windows/installer/ui/installer_ui_controller.h"
#include "desktop/windows/installer/ui/progress_calculator_impl.h"
#include "desktop/windows/installer/ui/win32_dialog_dispatcher.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "desktop/windows/installer/utils/display_utils.h"
#include "desktop/windows/installer/utils/installer_utils.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {
namespace {

constexpr char kVerbosityVariable[] = "TARNA_INSTALLER_VERBOSITY";
constexpr int kMaxVerbosity = 9;

constexpr int kSchedulerThreadsPerPool = 1;
constexpr base::TimeDelta kSchedulerReclaimTime = std::chrono::seconds(30);

// The version probes answer on standard output, with no line end, and create
// nothing else: they run before any other start-up step.
bool AnswerVersionProbe(const base::CommandLine& command_line) {
  struct Probe {
    const char* switch_name;
    std::string (*answer)();
  };
  static constexpr Probe kProbes[] = {
      {switches::kVersion, &branding::GetFullVersion},
      {switches::kInternalVersion, &branding::GetInternalVersion},
      {switches::kStream, &branding::GetStreamName},
  };
  for (const Probe& probe : kProbes) {
    if (command_line.HasSwitch(probe.switch_name)) {
      std::printf("%s", probe.answer().c_str());
      std::fflush(stdout);
      return true;
    }
  }
  return false;
}

// The crash reporter is this program too. A process started as one serves
// the crash pipe, or reports a crash of another reporter, and nothing else;
// its own crashes it reports through a second instance.
void RunCrashReporterRole(const base::CommandLine& command_line) {
  crash_reporter::InstallSelfCrashHandlers();
  if (command_line.HasSwitch(switches::kCrashReporterExceptionInfo))
    crash_reporter::ReportCrashReporterCrash();
  else
    crash_reporter::RunCrashReporterServer();
}

// Every other process is a crash client of the run's one reporter, which
// the first process starts and its children are told of.
void SetUpCrashClient() {
  crash_reporter::DisableCallbackExceptionFilter();
  if (crash_reporter::EnsureCrashReporter()) crash_reporter::InstallCrashHandler();
  crash_reporter::SetInstallerCrashKeys();
}

// TARNA_INSTALLER_VERBOSITY stands in for --v when that is not given; only a
// level from 0 to 9 counts.
void ApplyVerbosityFromEnvironment(base::CommandLine* command_line) {
  if (command_line->HasSwitch(switches::kVerbosity)) return;
  std::string text;
  unsigned level = 0;
  if (!base::Environment::Create()->GetVar(kVerbosityVariable, &text) ||
      !base::StringToUint(text, &level) || level > kMaxVerbosity)
    return;
  command_line->AppendSwitchASCII(switches::kVerbosity, text);
}

void InitInstallerLogging(const base::CommandLine& command_line) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  base::FilePath folder;
  base::FilePath file(GetInstallerLogFileName(now));
  if (PrepareFolderUnderPathKey(GetInstallerFolderName(), base::FilePath(), &folder,
                                base::DIR_TEMP))
    file = folder.Append(file);
  logging::LoggingSettings settings;
  settings.log_file = file;
  logging::BaseInitLoggingImpl(settings);
  EnableProcessDpiAwareness();
  LOG(INFO) << FormatWithProductName("%s installer starting - version ", false)
            << branding::GetFullVersion() << " " << branding::GetStreamName();
  LOG(INFO) << "Command line: " << command_line.GetCommandLineExcerpt();
}

struct StartUpFlags {
  bool backend = false;
  bool uninstall = false;
  bool silent = false;
  bool autoupdate = false;
  bool inside_package = false;
};

StartUpFlags ComputeFlags(const base::CommandLine& command_line) {
  StartUpFlags flags;
  flags.backend = command_line.HasSwitch(switches::kBackend) ||
                  command_line.HasSwitch(switches::kRegisterAsProtocolHandler);
  flags.uninstall = command_line.HasSwitch(switches::kUninstall);
  flags.silent = IsSilent();
  flags.autoupdate = IsAutoupdate();
  flags.inside_package = GetInstallerUtils()->IsRunningInsidePackage();
  LOG(INFO) << "Uninstall:" << flags.uninstall;
  LOG(INFO) << "Silent:" << flags.silent;
  LOG(INFO) << "Run Immediately" << command_line.HasSwitch(switches::kRunImmediately);
  LOG(INFO) << "Backend" << flags.backend;
  LOG(INFO) << "Inside package" << flags.inside_package;
  LOG(INFO) << "Autoupdate:" << flags.autoupdate;
  return flags;
}

void StartTaskScheduler() {
  base::TaskScheduler::Create("installer");
  base::TaskScheduler::WorkerPoolParams pool{kSchedulerThreadsPerPool, kSchedulerReclaimTime};
  // Only the foreground-blocking pool is a COM apartment (shell work).
  base::TaskScheduler::GetInstance()->Start({.background = pool,
                                             .background_blocking = pool,
                                             .foreground = pool,
                                             .foreground_blocking = pool});
  PrefStorePool::GetInstance()->set_wait_at_exit(true);
}

// An uninstall keeps the experiment states the installation was made with; any
// other run takes them from its command line.
void ReadExperimentStates(bool uninstall, const base::FilePath& current_installation) {
  base::FeatureRegistry* registry = base::GetFeatureRegistry();
  if (uninstall) {
    VLOG(1) << "Retrieving experiment states from installation folder...";
    std::shared_ptr<JsonPrefStore> prefs = PrefStorePool::GetInstance()->OpenJsonPrefStore(
        current_installation.Append(kInstallerPrefsFileName));
    const base::Value* experiments = nullptr;
    if (prefs->GetValue(kInstallerExperimentsPref, &experiments) && experiments->is_list()) {
      base::ListFeatureReader reader(experiments->GetList());
      registry->Initialize(&reader);
      VLOG(1) << "Retrieved experiment states from installation folder";
    }
  } else {
    base::CommandLineFeatureReader reader(*base::CommandLine::ForCurrentProcess());
    registry->Initialize(&reader);
    VLOG(1) << "Obtained experiment states from command line";
  }
  if (registry->IsEnabled(kFeatureExperimentTest)) LOG(INFO) << "Test experiment is enabled";
}

// Reads the payload appended to the executable. False for a damaged one,
// which ends the run.
bool ReadPayload(PayloadManager* payload, bool* x64) {
  switch (payload->GetPayloadType()) {
    case kPayloadNone:
      LOG(WARNING) << "Failed reading payload";
      break;
    case kPayloadTrackingData:
      LOG(INFO) << "Tracking data: " << base::Excerpt(payload->GetPayload());
      break;
    case kPayloadExternalTrackingData:
      LOG(ERROR) << "External should only ever be reported after calling"
                 << "SetPayload";
      break;
    case kPayloadFullPackage:
      *x64 = false;
      LOG(INFO) << "Found full package";
      break;
    case kPayloadCorrupted:
      return false;
  }
  return true;
}

// The main thread's error record, for as long as the run lasts.
class ScopedErrorRecord {
 public:
  ScopedErrorRecord() { InstallerError::CreateForCurrentThread(); }
  ScopedErrorRecord(const ScopedErrorRecord&) = delete;
  ScopedErrorRecord& operator=(const ScopedErrorRecord&) = delete;
  ~ScopedErrorRecord() { InstallerError::DestroyForCurrentThread(); }
};

// The statistics sender ends with the run, while the message loop and COM it
// was started under still exist: a run that ends early has not drained it, and
// its network thread must not outlive them.
class ScopedStatistics {
 public:
  ScopedStatistics() = default;
  ScopedStatistics(const ScopedStatistics&) = delete;
  ScopedStatistics& operator=(const ScopedStatistics&) = delete;
  ~ScopedStatistics() {
    if (started_) DisableAvroStatsSender();
  }

  void Start(bool is_backend) {
    StartStatistics(is_backend);
    started_ = true;
  }

 private:
  bool started_ = false;
};

// The download folder goes when the run ends, but only when it is empty: what
// is left in it belongs to a process that still runs.
class ScopedDownloadFolder {
 public:
  ScopedDownloadFolder() = default;
  ScopedDownloadFolder(const ScopedDownloadFolder&) = delete;
  ScopedDownloadFolder& operator=(const ScopedDownloadFolder&) = delete;
  ~ScopedDownloadFolder() {
    if (!path.empty()) base::DeleteEmptyFolder(path);
  }

  base::FilePath path;
};

// The objects of one run of the installer, declared in the order in which they
// are created, so that they are destroyed in reverse.
// The settings of this process, from its command line and the folder given
// there.
std::unique_ptr<Settings> CreateSettings(const base::FilePath& install_folder, bool x64,
                                         PayloadManager* payload_manager,
                                         FolderDetailsFetcherFactory fetcher_factory) {
  return std::make_unique<SettingsImpl>(install_folder, x64 ? kArchitectureX64 : kArchitectureX86,
                                        payload_manager != nullptr, std::move(fetcher_factory),
                                        *base::CommandLine::ForCurrentProcess(),
                                        InstallerCommandLineOptions::GetInstance());
}

// The link and the first button of the corrupted-installer notice lead to the
// maker's home page, where a sound installer is to be had.
void OnCorruptedPayloadBoxResult(base::RunLoop* run_loop, int result) {
  if (result == CustomMessageBox::kFirstButton || result == CustomMessageBox::kLinkClicked)
    ShellExecuteW(nullptr, L"open", branding::kHomepageUrl, nullptr, nullptr, SW_SHOWNORMAL);
  run_loop->QuitWhenIdle();
}

// A damaged installer file could do anything once unpacked: nothing of it
// is used. An unattended run only logs why it ends; an interactive one tells
// the user where to get the installer again.
InstallerResult ReportCorruptedPayload(const base::CommandLine& command_line, bool silent) {
  LOG(ERROR) << "The installer file is corrupted";
  if (silent) return kResultCorruptedPayload;
  CustomMessageBox box;
  base::RunLoop run_loop(Win32DialogDispatcher::GetInstance());
  l10n::SetLocalizationLanguage(command_line.GetSwitchValueNative(switches::kLanguage));
  // The box goes at the first answer, so that a second click cannot open the
  // page again before the loop has ended.
  auto on_result = [&box, &run_loop](int result) {
    box.Destroy();
    OnCorruptedPayloadBoxResult(&run_loop, result);
  };
  if (box.Show(nullptr, IDS_CORRUPTED_INSTALLER_TITLE,
               l10n::GetLocalizedString(IDS_CORRUPTED_INSTALLER_TEXT), IDS_CORRUPTED_INSTALLER_GO,
               IDS_CORRUPTED_INSTALLER_CANCEL, on_result)) {
    run_loop.Run();
  } else {
    LOG(ERROR) << "Cannot initialize the message box";
  }
  return kResultCorruptedPayload;
}

bool IsCurrentInstallationCopyOnly() { return BrowserInstallation::GetCurrent()->IsCopyOnly(); }

class InstallerProcess {
 public:
  explicit InstallerProcess(StepListBuilder build_steps) : build_steps_(std::move(build_steps)) {}
  InstallerProcess(const InstallerProcess&) = delete;
  InstallerProcess& operator=(const InstallerProcess&) = delete;

  // Everything after the version probes.
  int Run(base::CommandLine* command_line);

 private:
  InstallerResult RunInstaller(const base::CommandLine& command_line);
  void CreateMessageLoop(const StartUpFlags& flags);
  InstallerResult PrepareDownloadFolder(const base::CommandLine& command_line);
  InstallerResult RunBackend();
  InstallerResult RunFrontEnd(const base::CommandLine& command_line, const StartUpFlags& flags);

  const StepListBuilder build_steps_;
  base::AtExitManager at_exit_;
  base::win::ScopedCOMInitializer com_;
  ScopedErrorRecord error_record_;
  base::FilePath current_installation_;
  base::FilePath install_folder_;
  std::unique_ptr<base::MessageLoop> message_loop_;
  ScopedStatistics statistics_;
  base::FilePath own_executable_;
  std::unique_ptr<PayloadManager> payload_manager_;
  bool x64_ = false;
  std::unique_ptr<Settings> settings_;
  ScopedDownloadFolder download_folder_;
};

int InstallerProcess::Run(base::CommandLine* command_line) {
  if (command_line->HasSwitch(switches::kCrashReporterParentId)) {
    RunCrashReporterRole(*command_line);
    return 0;
  }
  SetUpCrashClient();

  RegisterInstallerFeatures(base::GetFeatureRegistry());
  // What an installation folder holds and how the browser is registered are
  // read through these for the rest of the run.
  SetInstallationStatusLoaderFactory(&MakeInstallationStatusFileLoader);
  SetInstalledBrowserProvider(std::make_unique<BrowserInstallationProvider>());
  current_installation_ = BrowserInstallation::GetCurrent()->GetFolder();
  autoupdate::GlobalStorage::SetCopyOnlyTest(&IsCurrentInstallationCopyOnly);
  // Read now, while the status file is there: an uninstallation removes it
  // before the store is first used, and the model keeps what it read.
  IsCurrentInstallationCopyOnly();

  if (command_line->HasSwitch(switches::kHelp) || command_line->HasSwitch(switches::kHelpShort)) {
    PrintCommandLineHelp();
    return 0;
  }
  if (command_line->HasSwitch(switches::kSetFolderPermission)) {
    RunFolderPermissionHelper(*command_line);
    if (command_line->HasSwitch(switches::kRunUninstallBat)) {
      // What it refuses to run must be told afterwards.
      InitInstallerLogging(*command_line);
      RunUninstallBatch(current_installation_);
    }
    return 0;
  }

  ApplyVerbosityFromEnvironment(command_line);
  InitInstallerLogging(*command_line);
  return ResultToExitCode(RunInstaller(*command_line));
}

InstallerResult InstallerProcess::RunInstaller(const base::CommandLine& command_line) {
  StartUpFlags flags = ComputeFlags(command_line);
  if (command_line.HasSwitch(switches::kInstallFolder)) {
    install_folder_ = command_line.GetSwitchValuePath(switches::kInstallFolder);
    LOG(INFO) << "Install folder from command line: " << base::Excerpt(install_folder_.value());
  }

  CreateMessageLoop(flags);
  StartTaskScheduler();
  ReadExperimentStates(flags.uninstall, current_installation_);

  if (!base::PathService::Get(base::FILE_EXE, &own_executable_)) {
    LOG(ERROR) << "Cannot find own file path";
    return kResultFailed;
  }
  x64_ = !flags.inside_package &&
         base::win::OSInfo::GetInstance().architecture() == base::win::OSInfo::X64_ARCHITECTURE;
  if (!flags.inside_package) {
    payload_manager_ = std::make_unique<PayloadManagerImpl>(own_executable_);
    if (!ReadPayload(payload_manager_.get(), &x64_))
      return ReportCorruptedPayload(command_line, flags.silent);
  }
  if (!base::IsFeatureEnabled(kFeatureSupportX64Download)) x64_ = false;
  // Tracking data passed on by a parent process wins over the payload; what
  // this process's own switches added (--medium, --otd) is kept beside it.
  if (payload_manager_ && payload_manager_->GetPayloadType() == kPayloadTrackingData &&
      !GetTrackingDataStore()->HasData())
    GetTrackingDataStore()->Parse(payload_manager_->GetPayload());
  statistics_.Start(flags.backend);
  VLOG(1) << "Installer architecture: "
          << ArchitectureToString(x64_ ? kArchitectureX64 : kArchitectureX86);
  VLOG(2) << "Instantiating settings";

  settings_ = CreateSettings(install_folder_, x64_, payload_manager_.get(),
                             GetFolderDetailsFetcherFactory());
  if (flags.backend) return RunBackend();
  if (InstallerResult result = PrepareDownloadFolder(command_line); result != kResultNotFinished)
    return result;
  return RunFrontEnd(command_line, flags);
}

InstallerResult InstallerProcess::RunBackend() {
  VLOG(2) << "Running backend";
  BackendProcessInstallerRunnerImpl runner(build_steps_);
  return runner.Run(settings_.get());
}

InstallerResult InstallerProcess::RunFrontEnd(const base::CommandLine& command_line,
                                              const StartUpFlags& flags) {
  InstallProgressRelay relay;
  auto runner = std::make_unique<MainProcessInstallerRunnerImpl>(relay);
  // The dispatcher lets dialog keys (Tab, Enter, Escape) reach the window.
  std::optional<base::RunLoop> run_loop;
  std::unique_ptr<InstallerController> controller;
  if (flags.silent) {
    VLOG(2) << "Running silent controller";
    run_loop.emplace();
    controller = CreateSilentController(std::move(runner), settings_.get());
  } else {
    VLOG(2) << "Running UI controller";
    run_loop.emplace(Win32DialogDispatcher::GetInstance());
    auto progress =
        std::make_unique<ProgressCalculatorImpl>(runner.get(), &relay, GetDefaultPhaseWeights());
    controller =
        CreateUIController(std::move(runner), std::move(progress), &relay, settings_.get());
  }
  InstallerResult result =
      controller->Start(payload_manager_.get(), download_folder_.path, run_loop->QuitClosure());
  if (result != kResultSuccess) return result;
  run_loop->Run();
  base::TaskScheduler::GetInstance()->Shutdown();
  return controller->result();
}

void InstallerProcess::CreateMessageLoop(const StartUpFlags& flags) {
  CHECK(!base::MessageLoop::current());
  if (flags.backend || flags.silent) {
    VLOG(1) << "Using default message loop";
    message_loop_ = std::make_unique<base::MessageLoop>(base::MessageLoop::TYPE_DEFAULT);
  } else {
    VLOG(1) << "Using UI message loop";
    message_loop_ = std::make_unique<base::MessageLoop>(base::MessageLoop::TYPE_UI);
  }
}

// The front end downloads into a folder of its own below --temp-folder, or
// into the first usable candidate folder.
InstallerResult InstallerProcess::PrepareDownloadFolder(const base::CommandLine& command_line) {
  base::FilePath& folder = download_folder_.path;
  if (command_line.HasSwitch(switches::kTempFolder)) {
    VLOG(1) << "Using download folder from command line";
    folder =
        command_line.GetSwitchValuePath(switches::kTempFolder).Append(GetInstallerFolderName());
    if (!base::CreateDirectory(folder)) {
      LOG(ERROR) << "Could not create temporary installer folder";
      return kResultNoTempFolder;
    }
  } else if (!FindRunnableFolder(GetInstallerFolderName(), own_executable_, &folder)) {
    LOG(ERROR) << "Could not obtain temporary installer folder";
    return kResultNoTempFolder;
  }
  LOG(INFO) << "Installer download folder: " << base::Excerpt(folder.value());
  return kResultNotFinished;
}

}  // namespace

int RunInstallerMain(StepListBuilder build_steps) {
  base::CommandLine::Init();
  if (AnswerVersionProbe(*base::CommandLine::ForCurrentProcess())) return 0;
  InstallerProcess process(std::move(build_steps));
  return process.Run(base::CommandLine::ForCurrentProcess());
}

}  // namespace installer
