// The shutdown rules of TaskShutdownBehavior, kept for a group of worker
// pools that shut down together. Called from posters and workers on any
// thread.
#ifndef BASE_TASK_TASK_SCHEDULER_TASK_TRACKER_H_
#define BASE_TASK_TASK_SCHEDULER_TASK_TRACKER_H_

#include <condition_variable>
#include <limits>
#include <mutex>

#include "base/task/task_traits.h"

namespace base::internal {

class TaskTracker {
 public:
  static constexpr int kUnlimited = std::numeric_limits<int>::max();

  TaskTracker() = default;
  TaskTracker(const TaskTracker&) = delete;
  TaskTracker& operator=(const TaskTracker&) = delete;

  // Whether a task may be queued now. A BLOCK_SHUTDOWN task that is accepted
  // holds shutdown up until it ran.
  bool WillPostTask(TaskShutdownBehavior behavior);
  // Whether a task taken off its queue runs; if not, it is dropped. When it
  // runs, DidRunTask follows.
  bool WillRunTask(TaskShutdownBehavior behavior);
  void DidRunTask(TaskShutdownBehavior behavior);

  // Stops accepting tasks, apart from up to `max_new_blocking_tasks`
  // BLOCK_SHUTDOWN ones posted while shutdown goes on (by the blocking tasks
  // themselves), and returns once the BLOCK_SHUTDOWN tasks ran and the
  // running SKIP_ON_SHUTDOWN ones ended. Later calls return at once.
  void Shutdown(int max_new_blocking_tasks);
  bool IsShutdownStarted() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable idle_;
  bool shutdown_started_ = false;
  bool shutdown_complete_ = false;
  int new_blocking_tasks_allowed_ = 0;
  // Queued or running BLOCK_SHUTDOWN tasks.
  int pending_blocking_tasks_ = 0;
  int running_skip_tasks_ = 0;
};

}  // namespace base::internal

#endif  // BASE_TASK_TASK_SCHEDULER_TASK_TRACKER_H_
