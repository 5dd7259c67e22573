// The process's worker threads for tasks that belong to no thread of their
// own: four pools, by priority (background or foreground) and by whether the
// tasks may block. The entry point creates and starts it, and shuts it down
// before the process ends; it is not deleted after that, since tasks that
// continue on shutdown may still be running. Post through post_task.h.
// Every method may be called from any thread.
#ifndef BASE_TASK_TASK_SCHEDULER_TASK_SCHEDULER_H_
#define BASE_TASK_TASK_SCHEDULER_TASK_SCHEDULER_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/callback.h"
#include "base/task/task_runner.h"
#include "base/task/task_traits.h"
#include "base/time/time.h"

namespace base {

namespace internal {
class TaskTracker;
class WorkerPool;
}  // namespace internal

class TaskScheduler {
 public:
  struct WorkerPoolParams {
    int max_threads = 1;
    // A thread idle for this long ends; the next task starts another.
    TimeDelta suggested_reclaim_time = std::chrono::seconds(30);
  };
  struct InitParams {
    WorkerPoolParams background;
    WorkerPoolParams background_blocking;
    WorkerPoolParams foreground;
    // Its threads are COM single-threaded apartments (shell calls, shortcuts).
    WorkerPoolParams foreground_blocking;
  };

  // Makes the process-wide scheduler, named `name` (its threads' names begin
  // with it). Once per process.
  static void Create(std::string_view name);
  // The process-wide scheduler, or null before Create.
  static TaskScheduler* GetInstance();
  // Replaces the process-wide scheduler, destroying the previous one (which
  // must have been shut down). For a scope that brings its own, as tests do.
  static void SetInstance(std::unique_ptr<TaskScheduler> scheduler);

  explicit TaskScheduler(std::string name);
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;
  // Shuts down if that was not done, and joins the threads.
  ~TaskScheduler();

  // Once, before anything is posted.
  void Start(const InitParams& params);

  // False when the scheduler no longer accepts tasks.
  bool PostDelayedTaskWithTraits(const TaskTraits& traits, OnceClosure task, TimeDelta delay);
  // Tasks posted to the runner run in order, one at a time, with `traits`.
  scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunnerWithTraits(const TaskTraits& traits);

  // Stops accepting tasks (apart from BLOCK_SHUTDOWN ones that blocking tasks
  // post meanwhile), runs the queued BLOCK_SHUTDOWN tasks, waits for the
  // running ones and the running SKIP_ON_SHUTDOWN ones, drops everything
  // else that is queued, and returns. Not from a task of this scheduler.
  void Shutdown();

 private:
  enum PoolIndex { kBackground, kBackgroundBlocking, kForeground, kForegroundBlocking, kPoolCount };

  const std::shared_ptr<internal::WorkerPool>& PoolFor(const TaskTraits& traits) const;

  const std::string name_;
  const std::shared_ptr<internal::TaskTracker> tracker_;
  std::array<std::shared_ptr<internal::WorkerPool>, kPoolCount> pools_;
};

}  // namespace base

#endif  // BASE_TASK_TASK_SCHEDULER_TASK_SCHEDULER_H_
