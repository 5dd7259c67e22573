#include "desktop/windows/installer/runner/backend_process_installer_runner_impl.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/runner/installer_mutex.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/steps/installer_step_scheduler_impl.h"

namespace installer {
namespace {

// Older front ends pass the handle as 4 bytes, newer ones as 8.
constexpr size_t kShortHandleBytes = 4;
constexpr size_t kLongHandleBytes = 8;

}  // namespace

BackendProcessInstallerRunnerImpl::BackendProcessInstallerRunnerImpl(StepListBuilder build_steps)
    : BackendProcessInstallerRunnerImpl(
          std::make_unique<InstallerEngine>(
              std::make_unique<InstallerStepSchedulerImpl>(std::move(build_steps)),
              &CreateInstallationStatusLoader),
          base::CommandLine::ForCurrentProcess()) {}

BackendProcessInstallerRunnerImpl::BackendProcessInstallerRunnerImpl(
    std::unique_ptr<InstallerEngine> engine, const base::CommandLine* command_line)
    : engine_(std::move(engine)), command_line_(command_line) {}

BackendProcessInstallerRunnerImpl::~BackendProcessInstallerRunnerImpl() {
  initial_process_watcher_.StopWatching();
  initial_process_.reset();
  // Commits what a successful run did, or rolls back an unfinished one, while
  // the mailslot is still open for the last messages.
  engine_.reset();
  sender_.Close();
}

InstallerResult BackendProcessInstallerRunnerImpl::Run(Settings* settings) {
  settings_ = settings;
  bool watch = false;
  if (InstallerResult result = OpenInitialProcess(&watch); result != kResultSuccess) return result;
  if (watch && !initial_process_watcher_.StartWatchingOnce(initial_process_.get(), this)) {
    LOG(ERROR) << "Failed watching initial process";
    return kResultInitialProcessUnavailable;
  }

  engine_->AddObserver(this);
  if (settings->IsFetchingFolderDetails()) {
    VLOG(1) << "Waiting for settings to be ready";
    settings->AddObserver(this);
  } else {
    VLOG(1) << "Settings already obtained. Running.";
    StartInstallation();
  }
  run_loop_.Run();

  LOG(INFO) << "Installer backend exiting";
  engine_->RemoveObserver(this);
  settings->RemoveObserver(this);
  return engine_->result();
}

InstallerResult BackendProcessInstallerRunnerImpl::OpenInitialProcess(bool* watch) {
  if (command_line_->HasSwitch(switches::kInitialProcHandle)) {
    const std::string value = command_line_->GetSwitchValueASCII(switches::kInitialProcHandle);
    VLOG(1) << "Using initial process handle " << value;
    std::vector<uint8_t> bytes;
    if (!base::HexStringToBytes(value, &bytes) ||
        (bytes.size() != kShortHandleBytes && bytes.size() != kLongHandleBytes)) {
      LOG(ERROR) << "Failed parsing initial process handle";
      return kResultInvalidInitialProcessHandle;
    }
    const uint32_t handle = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
    initial_process_.reset(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)));
    *watch = true;
    return kResultSuccess;
  }
  if (command_line_->HasSwitch(switches::kInitialPid)) {
    const std::string value = command_line_->GetSwitchValueASCII(switches::kInitialPid);
    VLOG(1) << "Using initial pid " << value;
    unsigned pid = 0;
    if (!base::StringToUint(value, &pid)) {
      LOG(ERROR) << "Failed parsing initial pid";
      return kResultInvalidInitialPid;
    }
    initial_process_.reset(::OpenProcess(kFrontEndProcessAccess, FALSE, pid));
    if (!initial_process_.is_valid()) {
      LOG(ERROR) << "Failed opening initial process";
      return kResultInitialProcessUnavailable;
    }
    *watch = true;
    return kResultSuccess;
  }
  if (command_line_->HasSwitch(switches::kRegisterAsProtocolHandler)) return kResultSuccess;
  LOG(ERROR) << "Missing information about initial process";
  return kResultNoInitialProcess;
}

void BackendProcessInstallerRunnerImpl::OnPathChanged() {
  VLOG(1) << "Settings obtained. Running.";
  settings_->RemoveObserver(this);
  StartInstallation();
}

void BackendProcessInstallerRunnerImpl::StartInstallation() {
  VLOG(2) << "Starting installation";
  const base::FilePath install_folder = settings_->GetFolderDetails().GetPath();
  QueueForInstallerMutex(install_folder);
  sender_.Connect(InstallerMailslotName(install_folder));
  engine_->Run(settings_);
}

void BackendProcessInstallerRunnerImpl::Send(const InstallerMessage& message) {
  sender_.Send(message);
}

void BackendProcessInstallerRunnerImpl::OnInstallFolderReady() {
  Send(ipc_message::InstallFolderReady{});
}

void BackendProcessInstallerRunnerImpl::OnStartingNewMainProcess(bool value) {
  Send(ipc_message::StartingNewMainProcess{value});
}

void BackendProcessInstallerRunnerImpl::OnEnteringPhase(int phase) {
  Send(ipc_message::EnteringPhase{phase});
}

void BackendProcessInstallerRunnerImpl::OnReturnedToPreviousMainProcess() {
  Send(ipc_message::ReturnedToPreviousMainProcess{});
}

void BackendProcessInstallerRunnerImpl::OnTotalSteps(int total) {
  Send(ipc_message::TotalSteps{total});
}

void BackendProcessInstallerRunnerImpl::OnStepStarting(std::string_view name) {
  Send(ipc_message::StepStarting{std::string(name)});
}

void BackendProcessInstallerRunnerImpl::OnStepFinished(std::string_view name, int attempts,
                                                       int steps_done) {
  Send(ipc_message::StepFinished{std::string(name), attempts, steps_done});
}

void BackendProcessInstallerRunnerImpl::OnImportantEvent(std::string_view name) {
  Send(ipc_message::ImportantEvent{std::string(name)});
}

void BackendProcessInstallerRunnerImpl::OnError(int code, const std::wstring& path,
                                                const std::string& message) {
  Send(ipc_message::Error{code, path, message});
  run_loop_.Quit();
}

void BackendProcessInstallerRunnerImpl::OnSuccess() {
  Send(ipc_message::Success{});
  run_loop_.Quit();
}

void BackendProcessInstallerRunnerImpl::OnTerminating() {
  VLOG(1) << "Process terminating.";
  run_loop_.Quit();
}

void BackendProcessInstallerRunnerImpl::OnObjectSignaled(HANDLE object) {
  VLOG(1) << "Installer UI process ended";
  run_loop_.Quit();
}

}  // namespace installer
