#include "desktop/windows/installer/steps/uninstall_steps.h"

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/task_scheduler.h"
#include "desktop/windows/installer/service/transactions/at_commit_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/cleanup_batch.h"
#include "desktop/windows/installer/steps/component_installer.h"
#include "desktop/windows/installer/steps/default_browser_reset.h"
#include "desktop/windows/installer/steps/firewall_rule.h"
#include "desktop/windows/installer/steps/profile_removal.h"
#include "desktop/windows/installer/steps/status_entry_path.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/installer/steps/uninstall_survey.h"

namespace installer {
namespace {

// Writes the cleanup batch at once but starts it only when the run is
// committed: a batch started earlier would, once the installer processes
// have ended, delete files of an installation whose uninstallation was
// rolled back. A batch that was there before is put back by the rollback.
// An administrator's process runs a copy of its own, which nobody else can
// have changed since.
class CleanupBatchOperation : public Operation {
 public:
  CleanupBatchOperation(base::FilePath file, CleanupBatch batch, bool start)
      : file_(std::move(file)),
        batch_(std::move(batch)),
        text_(BuildCleanupBatch(batch_)),
        start_(start) {}
  ~CleanupBatchOperation() override {
    if (!due_) return;
    LOG(INFO) << "Starting final cleanup batch file.";
    if (GetSecurityUtils()->IsUserAdmin(false))
      StartCleanupBatchAsAdministrator(batch_, file_);
    else
      StartCleanupBatch(file_);
  }

  bool Do(Transaction* sub_operations, InstallerError* error) override {
    if (!sub_operations->Run(std::make_unique<DeleteFileOperation>(file_, false), error))
      return false;
    written_ = base::WriteFile(file_, text_);
    due_ = written_ && start_;
    return true;
  }
  void Rollback() override {
    due_ = false;
    if (written_) base::DeleteFile(file_);
  }

 private:
  const base::FilePath file_;
  const CleanupBatch batch_;
  const std::string text_;
  const bool start_;
  bool written_ = false;
  bool due_ = false;
};

constexpr wchar_t kBrowserClientsKey[] = L"Software\\Clients\\StartMenuInternet";
constexpr wchar_t kOldExecutableExtension[] = L".old";

// Deletes |path| through the run's transaction; with |remove_emptied_folders|
// the commit also removes the folders that it leaves empty, up to the
// installation folder and none above it. A failure is logged, and given to
// |error| when the caller reports it.
bool DeleteFile(InstallerStepContext* context, const base::FilePath& path, bool check_in_use,
                bool remove_emptied_folders, InstallerError* error = nullptr) {
  const base::FilePath top =
      remove_emptied_folders ? context->GetFolderDetails()->GetPath() : base::FilePath();
  InstallerError unreported;
  if (!error) error = &unreported;
  if (context->GetTransaction()->Run(std::make_unique<DeleteFileOperation>(path, check_in_use, top),
                                     error)) {
    return true;
  }
  LOG(WARNING) << "Not deleted: " << path << ": " << error->message;
  return false;
}

DWORD InitialPid() {
  const base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  unsigned pid = 0;
  if (command_line->HasSwitch(switches::kInitialPid) &&
      base::StringToUint(command_line->GetSwitchValueNative(switches::kInitialPid), &pid)) {
    return pid;
  }
  return 0;
}

}  // namespace

UninstallFinalizeStep::UninstallFinalizeStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kUninstallFinalize) {}

// Either status file on its own makes the folder an installation still.
bool UninstallFinalizeStep::RemoveStatusFiles(StepResult* result) {
  const base::FilePath folder = folder_details()->GetPath();
  const base::FilePath legacy = folder.Append(kLegacyInstallationStatusFileName);
  InstallerError error;
  if (DeleteFile(context(), folder.Append(kInstallationStatusFileName), false, true, &error) &&
      (!base::PathExists(legacy) || DeleteFile(context(), legacy, false, true, &error))) {
    return true;
  }
  error.Append("Failed to remove installation status file", kResultUninstallFailed);
  *result = StepResult(StepResult::kStepFailed, std::move(error));
  return false;
}

void UninstallFinalizeStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Finalizing the uninstallation";
  if (!RemoveStatusFiles(result)) return;

  ::SendNotifyMessageW(HWND_BROADCAST, WM_WININICHANGE, 0,
                       reinterpret_cast<LPARAM>(kBrowserClientsKey));
  ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  *result = StepResult(StepResult::kStepSucceeded);
  if (settings().copy_only) return;

  // What follows is seen outside the installation (another browser's
  // registration, the firewall, a browser window), and no rollback could
  // take it back: it waits for the commit.
  VLOG(1) << "Attempting to reset the default browser to IE.";
  if (folder_details()->IsHttpHandler() && base::win::GetVersion() >= base::win::VERSION_VISTA) {
    const bool all_users = settings().all_users;
    RunAtCommit(context()->GetTransaction(),
                [all_users] { ResetDefaultBrowserToInternetExplorer(all_users); });
  }

  RemoveFirewallRules();

  if (!base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kSilent)) {
    if (std::optional<std::wstring> survey =
            PrepareUninstallSurvey(folder_details()->GetPath(), folder_details()->GetWelcomeUrl()))
      RunAtCommit(context()->GetTransaction(),
                  [command_line = *survey] { OpenUninstallSurvey(command_line); });
  }
}

// The rules name the browser of the version being removed; a status whose
// folder lies outside the installation names nothing of ours.
void UninstallFinalizeStep::RemoveFirewallRules() {
  const InstallationStatus* status = folder_details()->GetStatusRecord();
  if (!status || !GetSecurityUtils()->IsUserAdmin(false)) return;
  const std::optional<base::FilePath> version_folder =
      ResolveStatusSubfolder(folder_details()->GetPath(), status->subfolder);
  if (!version_folder) return;
  const base::FilePath browser = version_folder->Append(base::UTF8ToWide(GetBrowserExeName()));
  RunAtCommit(context()->GetTransaction(),
              [browser] { UpdateFirewallRule(browser, /*remove=*/true); });
}

UninstallComponentsStep::UninstallComponentsStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kUninstallComponents) {}

void UninstallComponentsStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  const InstallationStatus* status = folder_details()->GetStatusRecord();
  if (!status) return;
  for (const ComponentRecord& record : status->components) {
    // A component lives where the installation put it; a record that says
    // otherwise does not get to choose which program runs.
    const std::optional<base::FilePath> folder =
        GetComponentFolder(folder_details()->GetPath(), record.name);
    if (!folder ||
        !base::FilePath::CompareEqualIgnoreCase(folder->StripTrailingSeparators().value(),
                                                record.path.StripTrailingSeparators().value())) {
      LOG(WARNING) << "Skipping component record " << record.name << " at " << record.path;
      continue;
    }
    // An uninstaller started now would have removed the component by the
    // time a later step failed and rolled the browser back.
    const base::CommandLine command_line =
        MakeComponentUninstallCommandLine(GetComponentInstallerPath(*folder, record.name),
                                          settings().copy_only, settings().all_users);
    RunAtCommit(context()->GetTransaction(),
                [command_line] { base::LaunchProcess(command_line, base::LaunchOptions()); });
  }
}

UninstallCleanupStep::UninstallCleanupStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kUninstallCleanup) {}

void UninstallCleanupStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Cleaning up files after uninstallation";
  if (!settings().copy_only) {
    const InstallationStatus* status = folder_details()->GetStatusRecord();
    const std::wstring task = status ? MakeAutoupdateTaskName(status->app_id) : std::wstring();
    RunAtCommit(context()->GetTransaction(), [task] { RemoveAutoupdateTask(task); });
  }
  CleanupBatch batch;
  batch.pids = {::GetCurrentProcessId(), InitialPid(), context()->GetOtherInstallerPid()};
  RemoveFiles(&batch);
  WriteAndStartBatch(batch);
  if (settings().delete_profile) RemoveProfile();
  // Last, since the profile is found through them: the installer's
  // preferences are no user's and would otherwise outlive the installation.
  DeleteFile(context(), folder_details()->GetPath().Append(kInstallerPrefsFileName), false, true);
  *result = StepResult(StepResult::kStepSucceeded);
}

// Takes |task| (empty: none of ours is known) and the tasks whose program
// is gone.
void UninstallCleanupStep::RemoveAutoupdateTask(const std::wstring& task) {
  VLOG(1) << "Removing scheduled task";
  std::unique_ptr<TaskScheduler> scheduler = TaskScheduler::Create();
  if (!scheduler->Init()) return;
  scheduler->DeleteStaleTasks();
  if (!task.empty()) scheduler->DeleteTask(task);
}

void UninstallCleanupStep::RemoveFiles(CleanupBatch* batch) {
  const base::FilePath folder = folder_details()->GetPath();
  auto leave_to_batch = [batch, &folder](const base::FilePath& path, bool with_folders) {
    batch->files.push_back(path);
    if (with_folders) AddFoldersAbove(path, folder, &batch->folders);
  };

  const InstallationStatus* status = folder_details()->GetStatusRecord();
  const std::optional<base::FilePath> version_folder =
      status ? ResolveStatusSubfolder(folder, status->subfolder) : std::nullopt;
  if (version_folder) {
    for (const base::FilePath& entry : status->files) {
      const std::optional<base::FilePath> path = ResolveStatusFileEntry(*version_folder, entry);
      if (path && !DeleteFile(context(), *path, true, true)) leave_to_batch(*path, true);
    }
  }

  const base::FilePath starter = folder.Append(kStarterFileName);
  if (!DeleteFile(context(), starter, true, true)) leave_to_batch(starter, false);

  if (!branding::GetBrandingConfig().IsWhiteLabeled()) {
    const base::FilePath old_executable = folder.Append(base::UTF8ToWide(GetBrowserExeName()))
                                              .ReplaceExtension(kOldExecutableExtension);
    if (base::PathExists(old_executable)) DeleteFile(context(), old_executable, false, false);
  }

  const base::FilePath overrides = folder.Append(kPrefDefaultOverridesFileName);
  if (!DeleteFile(context(), overrides, false, true)) leave_to_batch(overrides, false);

  if (status) {
    for (const base::FilePath& entry : status->root_files) {
      if (const std::optional<base::FilePath> path = ResolveStatusFileEntry(folder, entry))
        DeleteFile(context(), *path, true, true);
    }
  }
}

void UninstallCleanupStep::WriteAndStartBatch(const CleanupBatch& batch) {
  const base::FilePath file = folder_details()->GetPath().Append(kUninstallBatchFileName);
  // Otherwise the permission helper starts it once its grant is gone.
  const bool start = !context()->HasTemporaryFolderPermission();
  InstallerError error;
  if (!context()->GetTransaction()->Run(std::make_unique<CleanupBatchOperation>(file, batch, start),
                                        &error))
    LOG(WARNING) << "No cleanup batch: " << error.message;
}

void UninstallCleanupStep::RemoveProfile() {
  const FolderBrowserInstallation browser(folder_details()->GetPath());
  base::FilePath profiles;
  if (!browser.GetProfilesRootFolder(&profiles)) return;
  base::FilePath cache;
  browser.GetCacheFolder(profiles, &cache);
  // Found now, while the installer's preferences that name the profile are
  // still there; deleted at commit.
  RunAtCommit(context()->GetTransaction(), [profiles, cache] {
    LOG(INFO) << "Deleting user profile.";
    RemoveProfileFolders(profiles, cache);
  });
}

}  // namespace installer
