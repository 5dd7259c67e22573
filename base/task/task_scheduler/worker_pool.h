// Threads that run sequences of tasks: each sequence's tasks in posting
// order, one at a time, different sequences in parallel up to the pool's
// thread limit. Threads are started on demand and end after they were idle
// for the reclaim time. Shared by the task scheduler (four pools) and
// SequencedWorkerPool (one). Every method may be called from any thread;
// the pool is destroyed on a thread that is not its own.
#ifndef BASE_TASK_TASK_SCHEDULER_WORKER_POOL_H_
#define BASE_TASK_TASK_SCHEDULER_WORKER_POOL_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/task/task_runner.h"
#include "base/task/task_scheduler/task_tracker.h"
#include "base/task/task_traits.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace base::internal {

struct Task {
  OnceClosure closure;
  TaskShutdownBehavior shutdown_behavior = TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
  // What SequencedTaskRunnerHandle gives while the task runs; null for a
  // task that belongs to no runner.
  scoped_refptr<SequencedTaskRunner> runner;
};

// Tasks that run in posting order, one at a time. Its state belongs to the
// pool that runs it.
class Sequence {
 private:
  friend class WorkerPool;
  std::deque<Task> queue_;
  bool scheduled_ = false;  // in the ready list or running
};

class WorkerPool {
 public:
  struct Params {
    std::string thread_name;
    int max_threads = 1;
    TimeDelta reclaim_time;
    TaskPriority priority = TaskPriority::USER_VISIBLE;
    // The threads enter a COM single-threaded apartment, and pump window
    // messages while idle as such an apartment must.
    bool com_sta = false;
  };

  WorkerPool(Params params, std::shared_ptr<TaskTracker> tracker);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs what is ready, then joins the threads.
  ~WorkerPool();

  // Queues `task` on `sequence` to run after `delay`. False when the tracker
  // refuses it; the task is then destroyed.
  bool PostTask(const std::shared_ptr<Sequence>& sequence, Task task, TimeDelta delay);

  // After the tracker's shutdown: drops every task still waiting (the
  // delayed ones and those that shutdown skips), so that what they hold is
  // released before shutdown returns.
  void DropQueuedTasks();

  // The sequence whose task is running on the calling thread, or null.
  static const Sequence* CurrentSequence();

 private:
  struct Worker {
    std::thread thread;
    win::ScopedHandle wake_event;
    std::shared_ptr<Sequence> running;  // the sequence of the task it runs
    bool exited = false;
  };
  struct DelayedTask {
    TimeTicks run_time;
    uint64_t sequence_number;
    std::shared_ptr<Sequence> sequence;
    Task task;
  };
  struct LaterTask {
    bool operator()(const DelayedTask& a, const DelayedTask& b) const {
      if (a.run_time != b.run_time) return a.run_time > b.run_time;
      return a.sequence_number > b.sequence_number;
    }
  };

  void WorkerMain(Worker* self);
  void RunNextTask(Worker* self, std::unique_lock<std::mutex>& hold);
  void WaitIdle(Worker* self, uint32_t timeout_ms);

  // The rest run under lock_.
  void EnqueueLocked(const std::shared_ptr<Sequence>& sequence, Task task);
  void MoveDueDelayedTasksLocked(TimeTicks now);
  // Makes sure some thread will look at the queues: an idle one is woken, or
  // a new one started while under the limit.
  void WakeWorkerLocked();

  const Params params_;
  const std::shared_ptr<TaskTracker> tracker_;

  std::mutex lock_;
  std::deque<std::shared_ptr<Sequence>> ready_;
  std::vector<DelayedTask> delayed_;  // a heap by LaterTask
  uint64_t next_sequence_number_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;  // live ones and exited ones not yet joined
  std::vector<Worker*> idle_;                     // most recently idle last
  int live_workers_ = 0;
  bool joining_ = false;
};

// Posts to one sequence of a pool. The runner holds the pool, so that a post
// to a runner that outlived its owner is refused rather than undefined, and
// it holds |owner| too, whose use count then counts the runners handed out.
class SequenceTaskRunner : public SequencedTaskRunner,
                           public std::enable_shared_from_this<SequenceTaskRunner> {
 public:
  SequenceTaskRunner(std::shared_ptr<WorkerPool> pool, std::shared_ptr<Sequence> sequence,
                     TaskShutdownBehavior shutdown_behavior,
                     std::shared_ptr<const void> owner = nullptr);

  bool PostDelayedTask(OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

 private:
  const std::shared_ptr<WorkerPool> pool_;
  const std::shared_ptr<Sequence> sequence_;
  const TaskShutdownBehavior shutdown_behavior_;
  const std::shared_ptr<const void> owner_;
};

}  // namespace base::internal

#endif  // BASE_TASK_TASK_SCHEDULER_WORKER_POOL_H_
