#include "desktop/windows/installer/steps/finalize_step.h"

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/at_commit_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/firewall_rule.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {
namespace {

constexpr char kScheduledAutoupdateSwitch[] = "scheduledautoupdate";
// Filled in by the Task Scheduler with the first argument of a run.
constexpr wchar_t kFirstTaskArgument[] = L"$(Arg0)";
constexpr int kAutoupdateMaxRunSeconds = 3600;
constexpr char kTaskErrorCountPref[] = "au_task_error_count";

}  // namespace

TaskInfo MakeAutoupdateTaskInfo(const base::FilePath& installation_folder,
                                const std::wstring& app_id, bool all_users) {
  base::CommandLine command_line(installation_folder.Append(kStarterFileName));
  command_line.AppendSwitch(kScheduledAutoupdateSwitch);
  command_line.AppendArg(kFirstTaskArgument);
  TaskInfo info(command_line);
  info.name = MakeAutoupdateTaskName(app_id);
  info.description = l10n::GetLocalizedString(IDS_AUTOUPDATE_DESCRIPTION);
  info.system_level = all_users;
  info.max_run_time_seconds = kAutoupdateMaxRunSeconds;
  // Without a schedule of its own the task still exists, for the browser to
  // start.
  const bool scheduled = branding::GetBrandingConfig().ShouldScheduleAutoupdateTask();
  info.trigger_kind = scheduled ? TaskTrigger::kDaily : TaskTrigger::kNone;
  info.logon_trigger = scheduled;
  info.network_only = true;
  return info;
}

FinalizeStep::FinalizeStep(InstallerStepContext* context, TaskSchedulerFactory scheduler_factory)
    : InstallerStep(context, step_names::kFinalize), scheduler_factory_(scheduler_factory) {}

void FinalizeStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Finalizing the installation";
  // A per-user installation on a borrowed grant leaves the task to the
  // elevated run that follows.
  // Neither the task nor the rule can be taken back by a rollback, so both
  // wait for the run to be committed.
  Transaction* transaction = context()->GetTransaction();
  if (!settings().copy_only &&
      (settings().all_users || !context()->HasTemporaryFolderPermission())) {
    RunAtCommit(transaction, [factory = scheduler_factory_, folder = folder_details()->GetPath(),
                              app_id = new_status()->app_id, all_users = settings().all_users] {
      CreateAutoupdateTask(factory, folder, app_id, all_users);
    });
  }
  // A copy-only installation is still a browser that listens.
  if (GetSecurityUtils()->IsUserAdmin(false)) {
    const base::FilePath browser =
        context()->GetVersionFolder().Append(base::UTF8ToWide(GetBrowserExeName()));
    RunAtCommit(transaction, [browser] { UpdateFirewallRule(browser, /*remove=*/false); });
  }
  *result = StepResult(StepResult::kStepSucceeded);
}

void FinalizeStep::CreateAutoupdateTask(TaskSchedulerFactory factory, const base::FilePath& folder,
                                        const std::wstring& app_id, bool all_users) {
  std::unique_ptr<TaskScheduler> scheduler = factory();
  LOG(INFO) << "Creating scheduled task";
  if (!scheduler->Init()) {
    LOG(ERROR) << "Could not initialize task scheduler";
    return;
  }
  scheduler->DeleteStaleTasks();
  if (!scheduler->CreateTask(MakeAutoupdateTaskInfo(folder, app_id, all_users))) {
    LOG(ERROR) << "Could not create scheduled task";
    return;
  }
  LowerTaskErrorCount(folder);
}

// A task that works again starts to earn back the browser's trust in it.
void FinalizeStep::LowerTaskErrorCount(const base::FilePath& folder) {
  std::shared_ptr<JsonPrefStore> prefs =
      PrefStorePool::GetInstance()->OpenJsonPrefStore(folder.Append(kInstallerPrefsFileName));
  const base::Value* count = nullptr;
  if (!prefs->GetValue(kTaskErrorCountPref, &count) || !count->is_int() || count->GetInt() <= 0)
    return;
  const int lowered = count->GetInt() - 1;
  prefs->SetValue(kTaskErrorCountPref, base::Value(lowered));
  VLOG(1) << "Setting autoupdate task error counter to : " << lowered;
}

}  // namespace installer
