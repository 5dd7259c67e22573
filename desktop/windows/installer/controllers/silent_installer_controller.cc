#include "desktop/windows/installer/controllers/silent_installer_controller.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/logging.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "desktop/windows/installer/service/default_install_folder.h"
#include "desktop/windows/installer/service/security_utils.h"

namespace installer {
namespace {

// After the backend has ended, its last messages may still be on their way
// through the mailslot.
constexpr base::TimeDelta kTerminateDelay = std::chrono::seconds(1);

// What a run that the user may not elevate can be given instead.
constexpr int kCurrentUserFolderSources = kInstallFolderFromRegistry | kInstallFolderFromStandard;
constexpr int kWritableFolderSources = kInstallFolderFromCommandLine | kInstallFolderFromStandard;

}  // namespace

SilentInstallerController::SilentInstallerController(std::unique_ptr<InstallerRunner> runner,
                                                     Settings* settings)
    : InstallerController(std::move(runner), settings) {}

SilentInstallerController::~SilentInstallerController() {
  settings()->RemoveObserver(this);
  runner()->RemoveObserver(this);
}

InstallerResult SilentInstallerController::Start(PayloadManager* payload_manager,
                                                 const base::FilePath& download_folder,
                                                 base::OnceClosure quit) {
  settings()->AddObserver(this);
  if (InstallerResult result =
          InstallerController::Start(payload_manager, download_folder, std::move(quit));
      result != kResultSuccess)
    return result;
  if (fetcher()) {
    if (InstallerCommandLineOptions::GetInstance()->IsFixDownloadableResources())
      FixDownloadableResources();
    else
      fetcher()->Start();
  } else {
    package_ready_ = true;
  }
  RecordControllerLaunched();
  runner()->AddObserver(this);
  if (!settings()->IsFetchingFolderDetails()) {
    base::ThreadTaskRunnerHandle::Get()->PostTask([self = weak_factory_.GetWeakPtr()] {
      if (self) self->OnPathChanged();
    });
  }
  return kResultSuccess;
}

void SilentInstallerController::OnPathChanged() {
  InstallerController::OnPathChanged();
  if (backend_started_ || terminated()) return;
  if (!AdjustSettingsForSilentRun()) return;
  if (InstallerCommandLineOptions::GetInstance()->IsFixDownloadableResources()) {
    FixDownloadableResources();
    if (terminated()) return;
  }
  VLOG(1) << "Settings obtained. Starting.";
  RecordStatsEvent<SettingsAcceptedEvent>(settings()->GetSettingsSummary(), kStatsLevelDefault);
  RunBackend();
}

bool SilentInstallerController::AdjustSettingsForSilentRun() {
  Settings* settings = this->settings();
  const bool needs_elevation = GetSecurityUtils()->RequiresElevation(
      settings->GetAllUsers(), settings->GetFolderDetails().HasWriteAccess());
  if (!needs_elevation) return true;

  if (settings->GetAllUsers()) {
    if (switched_to_current_user_) return true;  // The backend reports why it cannot.
    VLOG(2) << "Cannot elevate in when silent. Switching to current user mode.";
    switched_to_current_user_ = true;
    settings->SetMode(kInstallModeCurrentUser);
    settings->SetInstallFolder(settings->GetDefaultInstallFolder(kCurrentUserFolderSources));
    // Only a folder whose details are still to come is waited for: a switch
    // that keeps the folder brings no new details.
    return !settings->IsFetchingFolderDetails();
  }
  if (IsAutoupdate() || default_folder_tried_) return true;
  default_folder_tried_ = true;
  const base::FilePath folder = settings->GetDefaultInstallFolder(kWritableFolderSources);
  if (folder == settings->GetInstallFolder()) return true;
  settings->SetInstallFolder(folder);
  return !settings->IsFetchingFolderDetails();
}

void SilentInstallerController::RunBackend() {
  backend_started_ = true;
  if (base::win::GetVersion() < base::win::VERSION_WIN7) {
    OnError(kResultFailed, std::wstring(),
            "This version of Tarna doesn't support windows versions prior to Windows 7");
    return;
  }
  if (!::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) {
    OnError(kResultFailed, std::wstring(), "SSE2 not supported by the computer");
    return;
  }
  if (package_ready_) {
    VLOG(2) << "Got tracking data from package.";
    StartPrefOverridesFetch();
  }
  VLOG(2) << "Preparing to run the installer.";
  if (runner()->StartInstallation(settings()) != kResultSuccess) {
    const InstallerError error = GetInstallerError();
    VLOG(1) << "Failed to run the backend. Show whatever error was reported";
    OnError(error.code, error.path, error.message);
  }
}

void SilentInstallerController::NotifyPackageFetcherStatusChanged(int status) {
  if (status != kFetcherPackageReady) return;
  InstallerCommandLineOptions::GetInstance()->SetPackageDir(fetcher()->GetUnpackFolder());
  VLOG(1) << "Package fetched successfully.";
  package_ready_ = true;
  // Before the backend starts, the overrides are fetched at its start.
  if (!settings()->IsFetchingFolderDetails() && backend_started_) {
    VLOG(2) << "Got tracking data from status.";
    StartPrefOverridesFetch();
  }
}

void SilentInstallerController::NotifyPackageFetcherError(int error_type, std::string message,
                                                          std::vector<FetchRecord> records) {
  if (fetcher()->RetryIfAllowed()) return;
  VLOG(1) << "Package fetcher failed.";
  OnFetcherError(error_type, message, std::move(records));
  Terminate();
}

void SilentInstallerController::OnError(int code, const std::wstring& path,
                                        const std::string& message) {
  OnInstallerError(code, path, message);
  VLOG(2) << "Installer error: terminating";
  Terminate();
}

void SilentInstallerController::OnSuccess() {
  OnInstallerSuccess();
  Terminate();
}

void SilentInstallerController::OnBackendProcessTerminated(const InstallerResult& result) {
  InstallerController::OnBackendProcessTerminated(result);
  VLOG(2) << "Installer ended. Error is: " << result << ". terminating";
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      [self = weak_factory_.GetWeakPtr()] {
        if (self) self->Terminate();
      },
      kTerminateDelay);
}

void SilentInstallerController::RunUICallbackAndPostReply(
    UICallback callback, base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
    UICallbackReply reply) {
  LOG(ERROR) << "Cannot display UI requested by fetcher when running silently";
  constexpr int kDialogCancelled = 1;
  reply_runner->PostTask(
      [reply = std::move(reply)]() mutable { std::move(reply).Run(kDialogCancelled); });
}

std::unique_ptr<InstallerController> CreateSilentController(std::unique_ptr<InstallerRunner> runner,
                                                            Settings* settings) {
  return std::make_unique<SilentInstallerController>(std::move(runner), settings);
}

}  // namespace installer
