// The scheduler of every backend run. A step that asks to be retried runs
// again a second later, up to kMaxAttempts times in all; the delay is posted
// to the run's task runner, so it follows that runner's clock. Lives on the
// run's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_IMPL_H_

#include <functional>
#include <memory>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/time/time.h"
#include "desktop/windows/installer/steps/installer_step.h"
#include "desktop/windows/installer/steps/installer_step_scheduler.h"
#include "desktop/windows/installer/steps/step_lists.h"

namespace installer {

class InstallerStepSchedulerImpl : public InstallerStepScheduler {
 public:
  static constexpr int kMaxAttempts = 6;
  static constexpr base::TimeDelta kRetryDelay = std::chrono::seconds(1);

  // |build_steps| makes the list for a run; the product's lists by default.
  explicit InstallerStepSchedulerImpl(StepListBuilder build_steps = BuildStepList);
  ~InstallerStepSchedulerImpl() override;

  bool ScheduleSteps(InstallerStepContext* context, std::wstring* uninstall_key_name,
                     int* total_steps) override;
  void Start(base::scoped_refptr<base::SequencedTaskRunner> task_runner,
             InstallerStepSchedulerDelegate* delegate) override;
  void Cancel() override;

 private:
  void PostNextStep();
  void RunStep(InstallerStep* step, int attempt);
  void OnStepFinished(InstallerStep* step, const StepResult& result, int attempt);

  const StepListBuilder build_steps_;
  std::vector<std::unique_ptr<InstallerStep>> steps_;
  size_t next_step_ = 0;
  int steps_done_ = 0;
  base::scoped_refptr<base::SequencedTaskRunner> task_runner_;
  InstallerStepSchedulerDelegate* delegate_ = nullptr;
  // Posted attempts hold weak pointers, so that a cancelled or destroyed
  // scheduler runs nothing more.
  base::WeakPtrFactory<InstallerStepSchedulerImpl> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_SCHEDULER_IMPL_H_
