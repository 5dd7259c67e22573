#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"

#include <windows.h>

#include <aclapi.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/base_paths.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/pickle.h"
#include "base/process/launch.h"
#include "base/process/launch_lock.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/installer_mutex.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/shared_object_security.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/installer/settings/settings_start_check.h"

namespace installer {
namespace {

constexpr wchar_t kCompanionComponentPrefix[] = L"companion:";

// A run's backends report one failure each; more come only from a process
// that floods the mailslot.
constexpr size_t kKeptErrorReports = 8;

// The backends, and the folder-permission helper that may run as another
// account, open these: manual reset, not signalled. One that a backend of an
// earlier run of this user still holds is used, and cleared.
base::win::ScopedHandle CreateInstallationEvent(const std::wstring& name) {
  constexpr DWORD kFrontEndAccess = kInstallationEventAccess | kInstallationEventSignalAccess;
  SharedObjectSecurity security(kFrontEndAccess, kInstallationEventAccess);
  return OpenOrCreateSharedObject(SharedObjectKind::kManualResetEvent, name, &security,
                                  kFrontEndAccess);
}

// The elevated helper watches this process, the front end, to end with it
// when it ends; it may run as another account.
void ShareFrontEndProcess() {
  SharedObjectSecurity security(PROCESS_ALL_ACCESS, kFrontEndProcessAccess);
  if (!security.dacl() ||
      ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, security.dacl(), nullptr) != ERROR_SUCCESS) {
    LOG(WARNING) << "An elevated helper of another account could not watch this process";
  }
}

}  // namespace

std::string EncodeInitialProcessHandle(HANDLE handle) {
  const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
  const uint8_t bytes[8] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return base::HexEncode(bytes, sizeof(bytes));
}

MainProcessInstallerRunnerImpl::MainProcessInstallerRunnerImpl(InstallProgressRelay& relay)
    : relay_(relay), receiver_(this) {}

MainProcessInstallerRunnerImpl::~MainProcessInstallerRunnerImpl() {
  Stop();
  if (backend_.IsValid()) backend_watcher_.StopWatching();
}

InstallerResult MainProcessInstallerRunnerImpl::StartInstallation(Settings* settings) {
  if (settings_ == settings) LOG(INFO) << "Duplicate installation attempt detected";
  LOG(INFO) << "Beginning installation";
  CHECK(!settings_ && !settings->IsFetchingFolderDetails() && !backend_running_);

  if (!ValidateSettingsForStart(*settings)) {
    AppendInstallerError("The settings are not valid");
    return GetInstallerErrorCode();
  }
  settings->SetModifiable(false);
  settings_ = settings;

  const base::FilePath install_folder = settings->GetFolderDetails().GetPath();
  if (!AcquireInstallerMutex(install_folder)) return GetInstallerErrorCode();
  ShareFrontEndProcess();

  const std::wstring mailslot = InstallerMailslotName(install_folder);
  VLOG(1) << "Installer mailslot name: " << mailslot;
  if (!receiver_.Connect(mailslot)) {
    SetInstallerError(kResultFailed, "Could not connect to mailslot");
    return GetInstallerErrorCode();
  }

  base::CommandLine command_line = settings->ToCommandLine(false);
  if (!AppendBackendSwitches(install_folder, &command_line)) return GetInstallerErrorCode();
  if (!LaunchBackend(std::move(command_line))) return GetInstallerErrorCode();
  return kResultSuccess;
}

bool MainProcessInstallerRunnerImpl::AcquireInstallerMutex(const base::FilePath& install_folder) {
  const std::wstring name = InstallerMutexName(install_folder);
  VLOG(1) << "Installer mutex name: " << name;
  // Inheritable: the backend holds the folder locked for as long as it runs,
  // also when this front end has gone. An elevated backend of another account
  // queues for it too, with no more than the right to wait.
  SharedObjectSecurity security(MUTEX_ALL_ACCESS, SYNCHRONIZE);
  if (security.attributes(true))
    installer_mutex_.reset(::CreateMutexW(security.attributes(true), FALSE, name.c_str()));
  if (!installer_mutex_.is_valid())
    return SetInstallerError(kResultCannotCreateMutex, "Could not create installer mutex");
  const DWORD wait = ::WaitForSingleObject(installer_mutex_.get(), 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    installer_mutex_.reset();
    return SetInstallerError(kResultAnotherInstallerRunning, "Could not acquire installer mutex");
  }
  return true;
}

bool MainProcessInstallerRunnerImpl::AppendBackendSwitches(const base::FilePath& install_folder,
                                                           base::CommandLine* command_line) {
  command_line->AppendSwitchNative(switches::kServerTrackingData, kServerTrackingDataFileName);
  command_line->AppendSwitchASCII(switches::kInitialPid, std::to_string(::GetCurrentProcessId()));
  AppendCrashReporterPid(command_line);

  const std::wstring interruption_name =
      MakeKernelObjectName(kInterruptionEventName, install_folder, true);
  VLOG(1) << "Event name for interrupted installation: " << interruption_name;
  interruption_event_ = CreateInstallationEvent(interruption_name);
  if (!interruption_event_.is_valid()) {
    return SetInstallerError(kResultFailed, "Could not create installation interruption event");
  }

  base::FilePath program;
  base::PathService::Get(base::FILE_EXE, &program);
  command_line->SetProgram(program);
  InstallerCommandLineOptions::GetInstance()->AppendSwitches(command_line);

  if (package_ready_) {
    VLOG(1) << "Package is already available";
  } else {
    const std::wstring ready_name =
        MakeKernelObjectName(kPackageReadyEventName, install_folder, true);
    VLOG(1) << "Event name for package_ready: " << ready_name;
    package_ready_event_ = CreateInstallationEvent(ready_name);
    if (!package_ready_event_.is_valid()) {
      SetInstallerError(kResultFailed, "Package ready event invalid");
      return AppendInstallerError("Cannot create the package ready event");
    }
    command_line->AppendSwitch(switches::kWaitForPackage);
  }

  if (!companion_folder_.empty()) {
    command_line->AppendSwitchNative(
        switches::kComponents, kCompanionComponentPrefix + companion_folder_.BaseName().value());
  }
  return true;
}

bool MainProcessInstallerRunnerImpl::LaunchBackend(base::CommandLine command_line) {
  {
    // Under the lock no other start can inherit the duplicate meant for the
    // backend.
    base::AutoLock lock(base::GetProcessLaunchLock());
    HANDLE own_process = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(),
                           &own_process, SYNCHRONIZE, TRUE, 0))
      return SetInstallerError(kResultFailed, "Could not duplicate own process handle");
    base::win::ScopedHandle duplicate(own_process);
    command_line.AppendSwitchASCII(switches::kInitialProcHandle,
                                   EncodeInitialProcessHandle(duplicate.get()));

    LOG(INFO) << "launching installer backend: " << command_line.GetCommandLineExcerpt();
    base::LaunchOptions options;
    options.handles_to_inherit = {duplicate.get(), installer_mutex_.get()};
    backend_ = base::LaunchProcess(command_line, options);
  }
  if (!backend_.IsValid())
    return SetInstallerError(kResultFailed, "Could not launch installer backend process");

  backend_running_ = true;
  ::AllowSetForegroundWindow(backend_.Pid());
  VLOG(2) << "Installer backend started.";
  if (!backend_watcher_.StartWatchingOnce(backend_.Handle(), this)) {
    Stop();
    return SetInstallerError(kResultFailed, "Could not monitor the installer process handle");
  }
  return true;
}

void MainProcessInstallerRunnerImpl::SetPackagePaths(const base::FilePath& package_path,
                                                     const base::FilePath& companion_folder) {
  package_path_ = package_path;
  companion_folder_ = companion_folder;
}

void MainProcessInstallerRunnerImpl::Stop() {
  LOG(INFO) << "Stopping installer backend (if running)";
  if (backend_running_ && interruption_event_.is_valid()) {
    ::SetEvent(interruption_event_.get());
    VLOG(1) << "Sending installation interrupted event";
  }
  if (installer_mutex_.is_valid()) {
    VLOG(1) << "Letting go of the installer mutex";
    // A running backend inherited the mutex and keeps the folder locked.
    if (!backend_running_) ::ReleaseMutex(installer_mutex_.get());
    installer_mutex_.reset();
  }
  package_ready_event_.reset();
  interruption_event_.reset();
  receiver_.Close();
  settings_ = nullptr;
}

void MainProcessInstallerRunnerImpl::OnPackageReady() {
  if (package_ready_) return;
  VLOG(2) << "Recording that we have the package";
  package_ready_ = true;
  if (backend_running_ && package_ready_event_.is_valid()) {
    LOG(INFO) << "Informing the installer backend that the package is ready";
    ::SetEvent(package_ready_event_.get());
  }
}

void MainProcessInstallerRunnerImpl::AddObserver(InstallerObserver* observer) {
  observers_.AddObserver(observer);
}

void MainProcessInstallerRunnerImpl::RemoveObserver(InstallerObserver* observer) {
  observers_.RemoveObserver(observer);
}

void MainProcessInstallerRunnerImpl::OnObjectSignaled(HANDLE object) {
  VLOG(1) << "Installer backend process signaled";
  const InstallerResult result = ResultFromProcessExitCode(backend_.Handle());
  backend_running_ = false;
  // A run this front end stopped has had its ending already.
  if (settings_) ReportVerdict(result);
  for (InstallerObserver& observer : observers_) observer.OnBackendProcessTerminated(result);
}

void MainProcessInstallerRunnerImpl::ReportVerdict(InstallerResult result) {
  const std::vector<ipc_message::Error> reported = std::exchange(reported_errors_, {});
  if (result == kResultSuccess) {
    for (InstallerObserver& o : observers_) o.OnSuccess();
    return;
  }
  // A crash or an unreadable exit code says nothing of why; a report may.
  // Without one the controllers tell of a failure nobody reported.
  if (!IsConclusiveResult(result) && reported.empty()) return;
  const InstallerResult code =
      IsConclusiveResult(result) ? result : ReportedFailure(reported.front().code);
  for (const ipc_message::Error& error : reported) {
    if (ReportedFailure(error.code) != code) continue;
    for (InstallerObserver& o : observers_) o.OnError(code, error.path, error.message);
    return;
  }
  const std::string message =
      "The installer backend ended with result " + std::to_string(static_cast<int>(code));
  for (InstallerObserver& o : observers_) o.OnError(code, std::wstring(), message);
}

void MainProcessInstallerRunnerImpl::OnMessageReceived(const base::Pickle& pickle) {
  if (std::optional<InstallerMessage> message = DecodeInstallerMessage(pickle)) Dispatch(*message);
}

void MainProcessInstallerRunnerImpl::Dispatch(const InstallerMessage& message) {
  namespace m = ipc_message;
  std::visit(
      [this](const auto& body) {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, m::StartingNewMainProcess>) {
          for (InstallerObserver& o : observers_) o.OnStartingNewMainProcess(body.value);
        } else if constexpr (std::is_same_v<T, m::ReturnedToPreviousMainProcess>) {
          for (InstallerObserver& o : observers_) o.OnReturnedToPreviousMainProcess();
        } else if constexpr (std::is_same_v<T, m::InstallFolderReady>) {
          for (InstallerObserver& o : observers_) o.OnInstallFolderReady();
        } else if constexpr (std::is_same_v<T, m::TotalSteps>) {
          relay_.OnTotalSteps(body.count);
        } else if constexpr (std::is_same_v<T, m::StepStarting>) {
          for (InstallerObserver& o : observers_) o.OnStepStarting(body.name);
        } else if constexpr (std::is_same_v<T, m::StepFinished>) {
          for (InstallerObserver& o : observers_)
            o.OnStepFinished(body.name, body.attempts, body.steps_done);
          relay_.OnStepsDone(body.steps_done);
        } else if constexpr (std::is_same_v<T, m::ImportantEvent>) {
          for (InstallerObserver& o : observers_) o.OnImportantEvent(body.name);
        } else if constexpr (std::is_same_v<T, m::Error>) {
          // Told once the backend has ended, with its exit code as the judge.
          LOG(INFO) << "Backend reports error " << body.code << ": " << base::Excerpt(body.message);
          if (reported_errors_.size() < kKeptErrorReports) reported_errors_.push_back(body);
        } else if constexpr (std::is_same_v<T, m::Success>) {
          VLOG(1) << "Backend reports success; its exit code will tell";
        } else if constexpr (std::is_same_v<T, m::EnteringPhase>) {
          relay_.OnEnteringPhase(body.phase);
        }
      },
      message);
}

}  // namespace installer
