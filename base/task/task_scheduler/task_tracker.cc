/*
 * Keeps two counts under one lock, unfinished BLOCK_SHUTDOWN tasks and running SKIP_ON_SHUTDOWN
 * ones, and shutdown waits until both are zero. CONTINUE_ON_SHUTDOWN tasks are not counted, so
 * shutdown never waits for them.
 */
#include "base/task/task_scheduler/task_tracker.h"

namespace base::internal {

bool TaskTracker::WillPostTask(TaskShutdownBehavior behavior) {
  std::lock_guard hold(lock_);
  if (shutdown_complete_) return false;
  if (shutdown_started_) {
    if (behavior != TaskShutdownBehavior::BLOCK_SHUTDOWN || new_blocking_tasks_allowed_ == 0)
      return false;
    // With a limit of 2, the third blocking post during shutdown is refused; kUnlimited is never
    // counted down.
    if (new_blocking_tasks_allowed_ != kUnlimited) --new_blocking_tasks_allowed_;
  }
  // Counted from the post on, not from the run, so shutdown also waits for blocking tasks still
  // queued.
  if (behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN) ++pending_blocking_tasks_;
  return true;
}

bool TaskTracker::WillRunTask(TaskShutdownBehavior behavior) {
  std::lock_guard hold(lock_);
  switch (behavior) {
    case TaskShutdownBehavior::BLOCK_SHUTDOWN:
      return true;
    case TaskShutdownBehavior::SKIP_ON_SHUTDOWN:
      if (shutdown_started_) return false;
      ++running_skip_tasks_;
      return true;
    case TaskShutdownBehavior::CONTINUE_ON_SHUTDOWN:
      break;
  }
  return !shutdown_started_;
}

void TaskTracker::DidRunTask(TaskShutdownBehavior behavior) {
  std::lock_guard hold(lock_);
  if (behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN) --pending_blocking_tasks_;
  if (behavior == TaskShutdownBehavior::SKIP_ON_SHUTDOWN) --running_skip_tasks_;
  if (pending_blocking_tasks_ == 0 && running_skip_tasks_ == 0) idle_.notify_all();
}

void TaskTracker::Shutdown(int max_new_blocking_tasks) {
  std::unique_lock hold(lock_);
  if (!shutdown_started_) {
    shutdown_started_ = true;
    new_blocking_tasks_allowed_ = max_new_blocking_tasks;
  }
  // The wait releases the lock, so that tasks can finish and blocking ones can post more.
  idle_.wait(hold, [this] { return pending_blocking_tasks_ == 0 && running_skip_tasks_ == 0; });
  shutdown_complete_ = true;
}

bool TaskTracker::IsShutdownStarted() const {
  std::lock_guard hold(lock_);
  return shutdown_started_;
}

}  // namespace base::internal
