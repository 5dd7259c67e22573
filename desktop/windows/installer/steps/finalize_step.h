// The last step of an installation or upgrade: the scheduled task that keeps
// the browser up to date (whose error counter a fresh task lowers) and the
// firewall's rule for the browser, both made once the run is committed.
// Never fails: what does not work is logged. Runs on the engine's sequence,
// a COM thread, where the commit comes too.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_FINALIZE_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_FINALIZE_STEP_H_

#include <memory>

#include "desktop/windows/installer/service/task_scheduler.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

using TaskSchedulerFactory = std::unique_ptr<TaskScheduler> (*)();

// The autoupdate task of the installation in |installation_folder|.
TaskInfo MakeAutoupdateTaskInfo(const base::FilePath& installation_folder,
                                const std::wstring& app_id, bool all_users);

class FinalizeStep : public InstallerStep {
 public:
  explicit FinalizeStep(InstallerStepContext* context,
                        TaskSchedulerFactory scheduler_factory = &TaskScheduler::Create);
  void Run(StepResult* result, int attempt) override;

 private:
  // At commit, so with nothing of the step's own.
  static void CreateAutoupdateTask(TaskSchedulerFactory factory, const base::FilePath& folder,
                                   const std::wstring& app_id, bool all_users);
  static void LowerTaskErrorCount(const base::FilePath& folder);

  const TaskSchedulerFactory scheduler_factory_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_FINALIZE_STEP_H_
