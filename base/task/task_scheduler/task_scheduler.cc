/*
 * Sorts tasks into four worker pools by priority and by whether they may block. All four share one
 * tracker, which decides what is accepted, run or waited for once shutdown begins. Start builds
 * the pools, so a post or a runner request before it stops at a CHECK. Shutdown settles matters
 * with the tracker first and empties the queues after.
 */
#include "base/task/task_scheduler/task_scheduler.h"

#include <utility>

#include "base/logging.h"
#include "base/task/task_scheduler/task_tracker.h"
#include "base/task/task_scheduler/worker_pool.h"

namespace base {
namespace {

TaskScheduler* g_instance = nullptr;

}  // namespace

void TaskScheduler::Create(std::string_view name) {
  CHECK(!g_instance) << "the task scheduler exists already";
  g_instance = new TaskScheduler(std::string(name));
}

TaskScheduler* TaskScheduler::GetInstance() { return g_instance; }

void TaskScheduler::SetInstance(std::unique_ptr<TaskScheduler> scheduler) {
  // The new pointer is in place before the old scheduler is deleted, so GetInstance already gives
  // the new one while the old destructor runs. A null argument leaves no instance, and Create
  // works again.
  delete std::exchange(g_instance, scheduler.release());
}

TaskScheduler::TaskScheduler(std::string name)
    : name_(std::move(name)), tracker_(std::make_shared<internal::TaskTracker>()) {}

TaskScheduler::~TaskScheduler() {
  Shutdown();
  // The pools join their threads when the last runner lets go of them.
}

void TaskScheduler::Start(const InitParams& params) {
  // One pool stands for all four here, since the loop below fills them together.
  CHECK(!pools_[kForeground]) << "the task scheduler starts once";
  struct PoolSetup {
    PoolIndex index;
    const char* suffix;
    const WorkerPoolParams InitParams::*params;
    TaskPriority priority;
    bool com_sta;
  };
  static constexpr PoolSetup kPools[] = {
      {kBackground, "BackgroundWorker", &InitParams::background, TaskPriority::BACKGROUND, false},
      {kBackgroundBlocking, "BackgroundBlockingWorker", &InitParams::background_blocking,
       TaskPriority::BACKGROUND, false},
      {kForeground, "ForegroundWorker", &InitParams::foreground, TaskPriority::USER_VISIBLE, false},
      {kForegroundBlocking, "ForegroundBlockingWorker", &InitParams::foreground_blocking,
       TaskPriority::USER_VISIBLE, true},
  };
  for (const PoolSetup& setup : kPools) {
    const WorkerPoolParams& pool_params = params.*setup.params;
    pools_[setup.index] = std::make_shared<internal::WorkerPool>(
        internal::WorkerPool::Params{.thread_name = name_ + setup.suffix,
                                     .max_threads = pool_params.max_threads,
                                     .reclaim_time = pool_params.suggested_reclaim_time,
                                     .priority = setup.priority,
                                     .com_sta = setup.com_sta},
        tracker_);
  }
}

const std::shared_ptr<internal::WorkerPool>& TaskScheduler::PoolFor(
    const TaskTraits& traits) const {
  // Everything but BACKGROUND counts as foreground: USER_BLOCKING shares pools and thread priority
  // with USER_VISIBLE.
  bool background = traits.priority == TaskPriority::BACKGROUND;
  const auto& pool = traits.may_block
                         ? pools_[background ? kBackgroundBlocking : kForegroundBlocking]
                         : pools_[background ? kBackground : kForeground];
  CHECK(pool) << "the task scheduler was not started";
  return pool;
}

bool TaskScheduler::PostDelayedTaskWithTraits(const TaskTraits& traits, OnceClosure task,
                                              TimeDelta delay) {
  // A task of its own is a sequence of one.
  return PoolFor(traits)->PostTask(
      std::make_shared<internal::Sequence>(),
      internal::Task{.closure = std::move(task), .shutdown_behavior = traits.shutdown_behavior},
      delay);
}

scoped_refptr<SequencedTaskRunner> TaskScheduler::CreateSequencedTaskRunnerWithTraits(
    const TaskTraits& traits) {
  // Each call makes a new sequence, so tasks of two runners have no order between them, even with
  // equal traits.
  return std::make_shared<internal::SequenceTaskRunner>(
      PoolFor(traits), std::make_shared<internal::Sequence>(), traits.shutdown_behavior);
}

void TaskScheduler::Shutdown() {
  // The tracker goes first: dropping a queued BLOCK_SHUTDOWN task would leave it counted as
  // pending, and this wait would never end.
  tracker_->Shutdown(internal::TaskTracker::kUnlimited);
  for (const auto& pool : pools_) {
    // The pools are null when the scheduler is destroyed without Start.
    if (pool) pool->DropQueuedTasks();
  }
}

}  // namespace base
