// Builds the list of steps for the run's operation and runs it, one step at a
// time, on the sequence it is given. The engine owns the scheduler and hears
// from it through InstallerStepSchedulerDelegate.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_H_

#include <string>
#include <string_view>

#include "base/task/task_runner.h"

namespace installer {

class InstallerStepContext;

// Called on the scheduler's sequence.
class InstallerStepSchedulerDelegate {
 public:
  virtual ~InstallerStepSchedulerDelegate() = default;
  // Once per step, before its first attempt.
  virtual void OnStepStarting(std::string_view name) = 0;
  // |attempt| is the number of the last attempt; |steps_done| counts this
  // step too.
  virtual void OnStepFinished(std::string_view name, int attempt, int steps_done) = 0;
  // Exactly once per run. After false (the error record says why) no further
  // step runs.
  virtual void OnAllStepsDone(bool success) = 0;
};

class InstallerStepScheduler {
 public:
  virtual ~InstallerStepScheduler() = default;

  // Builds the list for the operation of |context|'s settings. False, with
  // the reason in the error record, when the package's file lists cannot be
  // used. |uninstall_key_name| (the caller's) receives the uninstall key the
  // registry step chooses; |total_steps| the number of progress steps.
  virtual bool ScheduleSteps(InstallerStepContext* context, std::wstring* uninstall_key_name,
                             int* total_steps) = 0;

  // Runs the list on |task_runner|. The scheduler must live until
  // OnAllStepsDone() has been called.
  virtual void Start(base::scoped_refptr<base::SequencedTaskRunner> task_runner,
                     InstallerStepSchedulerDelegate* delegate) = 0;

  // Stops the run where it is: no further step or attempt runs and the
  // delegate hears nothing more. For a run that is ended from outside (the
  // user or the parent interrupts it) and is about to be rolled back.
  virtual void Cancel() = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_H_
