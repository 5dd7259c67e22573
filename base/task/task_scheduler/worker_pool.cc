#include "base/task/task_scheduler/worker_pool.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/logging.h"
#include "base/threading/platform_thread.h"
#include "base/threading/sequenced_task_runner_handle.h"

namespace base::internal {
namespace {

thread_local const Sequence* t_current_sequence = nullptr;
thread_local const WorkerPool* t_current_pool = nullptr;

// The apartment of one worker thread, entered for its whole life.
class ScopedSingleThreadedApartment {
 public:
  explicit ScopedSingleThreadedApartment(bool enter)
      : entered_(enter && SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    if (enter && !entered_) LOG(WARNING) << "A pool thread could not enter a COM apartment";
  }
  ~ScopedSingleThreadedApartment() {
    if (entered_) ::CoUninitialize();
  }

 private:
  const bool entered_;
};

}  // namespace

WorkerPool::WorkerPool(Params params, std::shared_ptr<TaskTracker> tracker)
    : params_(std::move(params)), tracker_(std::move(tracker)) {
  CHECK(params_.max_threads > 0);
}

WorkerPool::~WorkerPool() {
  CHECK(t_current_pool != this) << "a worker pool cannot be destroyed on its own thread";
  {
    std::lock_guard hold(lock_);
    joining_ = true;
    for (Worker* worker : idle_) ::SetEvent(worker->wake_event.get());
    idle_.clear();
  }
  // No lock is needed from here: every thread is told to end, and no other
  // thread may still post, since this is the last reference.
  for (auto& worker : workers_) worker->thread.join();
}

const Sequence* WorkerPool::CurrentSequence() { return t_current_sequence; }

bool WorkerPool::PostTask(const std::shared_ptr<Sequence>& sequence, Task task, TimeDelta delay) {
  bool delayed = delay > TimeDelta(0);
  if (delayed) task.shutdown_behavior = TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
  if (!tracker_->WillPostTask(task.shutdown_behavior)) return false;
  std::lock_guard hold(lock_);
  if (!delayed) {
    EnqueueLocked(sequence, std::move(task));
    return true;
  }
  delayed_.push_back(DelayedTask{.run_time = TimeTicksNow() + delay,
                                 .sequence_number = next_sequence_number_++,
                                 .sequence = sequence,
                                 .task = std::move(task)});
  std::push_heap(delayed_.begin(), delayed_.end(), LaterTask());
  // An idle thread waits for the earliest delayed task: a new earliest one
  // means it must recompute its wait.
  if (delayed_.front().sequence_number == next_sequence_number_ - 1) WakeWorkerLocked();
  return true;
}

void WorkerPool::DropQueuedTasks() {
  std::vector<Task> dropped;
  std::vector<DelayedTask> dropped_delayed;
  {
    std::lock_guard hold(lock_);
    auto take = [&dropped](Sequence& sequence) {
      for (Task& task : sequence.queue_) dropped.push_back(std::move(task));
      sequence.queue_.clear();
    };
    for (auto& sequence : ready_) {
      take(*sequence);
      sequence->scheduled_ = false;
    }
    ready_.clear();
    // A running sequence stays scheduled until its task returns.
    for (auto& worker : workers_) {
      if (worker->running) take(*worker->running);
    }
    dropped_delayed = std::move(delayed_);
    delayed_.clear();
  }
  // Destroyed outside the lock: a task's captures may post again.
}

void WorkerPool::EnqueueLocked(const std::shared_ptr<Sequence>& sequence, Task task) {
  sequence->queue_.push_back(std::move(task));
  if (sequence->scheduled_) return;
  sequence->scheduled_ = true;
  ready_.push_back(sequence);
  WakeWorkerLocked();
}

void WorkerPool::MoveDueDelayedTasksLocked(TimeTicks now) {
  while (!delayed_.empty() && delayed_.front().run_time <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterTask());
    DelayedTask due = std::move(delayed_.back());
    delayed_.pop_back();
    EnqueueLocked(due.sequence, std::move(due.task));
  }
}

void WorkerPool::WakeWorkerLocked() {
  if (!idle_.empty()) {
    ::SetEvent(idle_.back()->wake_event.get());
    idle_.pop_back();
    return;
  }
  if (live_workers_ >= params_.max_threads || joining_) return;
  // Threads that ended by themselves are joined here, where a new one starts.
  std::erase_if(workers_, [](const std::unique_ptr<Worker>& worker) {
    if (!worker->exited) return false;
    worker->thread.join();
    return true;
  });
  auto worker = std::make_unique<Worker>();
  worker->wake_event.reset(::CreateEventW(nullptr, /*bManualReset=*/FALSE, FALSE, nullptr));
  PCHECK(worker->wake_event.is_valid()) << "CreateEvent failed";
  worker->thread = std::thread(&WorkerPool::WorkerMain, this, worker.get());
  workers_.push_back(std::move(worker));
  ++live_workers_;
}

void WorkerPool::WorkerMain(Worker* self) {
  PlatformThread::SetName(params_.thread_name);
  if (params_.priority == TaskPriority::BACKGROUND)
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  ScopedSingleThreadedApartment apartment(params_.com_sta);
  t_current_pool = this;

  std::unique_lock hold(lock_);
  TimeTicks idle_since = TimeTicksNow();
  for (;;) {
    TimeTicks now = TimeTicksNow();
    MoveDueDelayedTasksLocked(now);
    if (!ready_.empty()) {
      RunNextTask(self, hold);
      idle_since = TimeTicksNow();
      continue;
    }
    if (joining_) break;
    // A thread is reclaimed after it was idle long enough, unless delayed
    // tasks wait: then one must stay to run them.
    TimeTicks reclaim_at = idle_since + params_.reclaim_time;
    if (delayed_.empty() && now >= reclaim_at) break;
    TimeTicks wake_at = delayed_.empty() ? reclaim_at : delayed_.front().run_time;
    idle_.push_back(self);
    hold.unlock();
    WaitIdle(self, ToWaitMilliseconds(wake_at, now));
    hold.lock();
    // Woken by a poster, it was taken off the idle list already.
    std::erase(idle_, self);
  }
  self->exited = true;
  --live_workers_;
}

void WorkerPool::RunNextTask(Worker* self, std::unique_lock<std::mutex>& hold) {
  std::shared_ptr<Sequence> sequence = std::move(ready_.front());
  ready_.pop_front();
  Task task = std::move(sequence->queue_.front());
  sequence->queue_.pop_front();
  self->running = sequence;
  hold.unlock();

  TaskShutdownBehavior behavior = task.shutdown_behavior;
  if (tracker_->WillRunTask(behavior)) {
    t_current_sequence = sequence.get();
    {
      std::optional<SequencedTaskRunnerHandle> handle;
      if (task.runner) handle.emplace(task.runner);
      std::move(task.closure).Run();
    }
    t_current_sequence = nullptr;
    // Released before shutdown learns that the task is done, so that no
    // reference it held outlives a shutdown that waited for it.
    task = Task();
    tracker_->DidRunTask(behavior);
  } else {
    task = Task();  // skipped by shutdown
  }

  hold.lock();
  self->running = nullptr;
  if (sequence->queue_.empty()) {
    sequence->scheduled_ = false;
  } else {
    // To the back, so that a long sequence takes turns with the others.
    ready_.push_back(std::move(sequence));
  }
}

void WorkerPool::WaitIdle(Worker* self, uint32_t timeout_ms) {
  HANDLE event = self->wake_event.get();
  if (!params_.com_sta) {
    ::WaitForSingleObject(event, timeout_ms);
    return;
  }
  // A single-threaded apartment receives calls as window messages.
  TimeTicks deadline = TimeTicksNow() + TimeDelta(timeout_ms == kWaitForever ? 0 : timeout_ms);
  for (;;) {
    uint32_t remaining =
        timeout_ms == kWaitForever ? kWaitForever : ToWaitMilliseconds(deadline, TimeTicksNow());
    DWORD result =
        ::MsgWaitForMultipleObjectsEx(1, &event, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0 + 1) return;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

SequenceTaskRunner::SequenceTaskRunner(std::shared_ptr<WorkerPool> pool,
                                       std::shared_ptr<Sequence> sequence,
                                       TaskShutdownBehavior shutdown_behavior,
                                       std::shared_ptr<const void> owner)
    : pool_(std::move(pool)),
      sequence_(std::move(sequence)),
      shutdown_behavior_(shutdown_behavior),
      owner_(std::move(owner)) {}

bool SequenceTaskRunner::PostDelayedTask(OnceClosure task, TimeDelta delay) {
  return pool_->PostTask(sequence_,
                         Task{.closure = std::move(task),
                              .shutdown_behavior = shutdown_behavior_,
                              .runner = shared_from_this()},
                         delay);
}

bool SequenceTaskRunner::RunsTasksInCurrentSequence() const {
  return WorkerPool::CurrentSequence() == sequence_.get();
}

}  // namespace base::internal
