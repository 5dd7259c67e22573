#include "desktop/windows/installer/steps/installer_step_scheduler_impl.h"

#include <utility>

#include "base/logging.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

namespace {

// The failure line that scheduling adds for each operation whose list reads
// the package's files.
const char* ScheduleFailureLine(InstallOperation operation) {
  switch (operation) {
    case InstallOperation::kInstall:
      return "Cannot schedule install steps";
    case InstallOperation::kUpgrade:
      return "Cannot schedule upgrade steps";
    case InstallOperation::kFixDownloadableResources:
      return "Cannot schedule fix resources steps";
    default:
      return "Cannot schedule steps";
  }
}

}  // namespace

InstallerStepSchedulerImpl::InstallerStepSchedulerImpl(StepListBuilder build_steps)
    : build_steps_(std::move(build_steps)) {}

InstallerStepSchedulerImpl::~InstallerStepSchedulerImpl() = default;

bool InstallerStepSchedulerImpl::ScheduleSteps(InstallerStepContext* context,
                                               std::wstring* uninstall_key_name, int* total_steps) {
  const InstallOperation operation = context->GetSettings().operation;
  steps_.clear();
  if (!build_steps_(context, uninstall_key_name, &steps_)) {
    steps_.clear();
    return AppendInstallerError(ScheduleFailureLine(operation));
  }
  // Registering protocol handlers shows no progress, so it reports no total.
  if (operation != InstallOperation::kRegisterProtocolHandlers)
    *total_steps = static_cast<int>(steps_.size()) + 1;
  return true;
}

void InstallerStepSchedulerImpl::Start(base::scoped_refptr<base::SequencedTaskRunner> task_runner,
                                       InstallerStepSchedulerDelegate* delegate) {
  task_runner_ = std::move(task_runner);
  delegate_ = delegate;
  steps_done_ = 0;
  next_step_ = 0;
  PostNextStep();
}

void InstallerStepSchedulerImpl::Cancel() {
  weak_factory_.InvalidateWeakPtrs();
  next_step_ = steps_.size();
}

void InstallerStepSchedulerImpl::PostNextStep() {
  if (next_step_ == steps_.size()) {
    delegate_->OnAllStepsDone(true);
    return;
  }
  InstallerStep* step = steps_[next_step_++].get();
  delegate_->OnStepStarting(step->name());
  task_runner_->PostTask([self = weak_factory_.GetWeakPtr(), step] {
    if (self) self->RunStep(step, 0);
  });
}

void InstallerStepSchedulerImpl::RunStep(InstallerStep* step, int attempt) {
  StepResult result;
  step->Run(&result, attempt);
  const bool wants_retry = result.status == StepResult::kStepRetryThenFail ||
                           result.status == StepResult::kStepRetryThenSkip;
  if (wants_retry && attempt + 1 < kMaxAttempts) {
    VLOG(1) << "Step " << step->name() << " will be retried: " << result.error.message;
    task_runner_->PostDelayedTask(
        [self = weak_factory_.GetWeakPtr(), step, attempt] {
          if (self) self->RunStep(step, attempt + 1);
        },
        kRetryDelay);
    return;
  }
  OnStepFinished(step, result, attempt);
}

void InstallerStepSchedulerImpl::OnStepFinished(InstallerStep* step, const StepResult& result,
                                                int attempt) {
  if (result.status == StepResult::kStepSucceeded ||
      result.status == StepResult::kStepRetryThenSkip) {
    ++steps_done_;
    delegate_->OnStepFinished(step->name(), attempt, steps_done_);
    PostNextStep();
    return;
  }
  LOG(ERROR) << "Step " << step->name() << " failed: " << result.error.message;
  SetInstallerError(result.error);
  next_step_ = steps_.size();
  delegate_->OnAllStepsDone(false);
}

}  // namespace installer
