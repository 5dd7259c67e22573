/*
 * Runs one thread's tasks in turn with its native work, window messages or I/O completions. A post
 * from any thread goes through TaskRunnerImpl, which queues the task under its lock and wakes the
 * pump; the loop's thread later moves the whole batch into its own unlocked queues. Run serves
 * these in rounds and waits in the pump when a round found nothing to do. The runner is shared and
 * can outlive the loop, so the destructor detaches it before dropping the queued tasks.
 */
#include "base/message_loop/message_loop.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/logging.h"
#include "base/run_loop.h"
#include "base/threading/platform_thread.h"

namespace base {
namespace {

thread_local MessageLoop* t_current_loop = nullptr;

std::unique_ptr<MessagePump> CreatePump(MessageLoop::Type type) {
  switch (type) {
    case MessageLoop::TYPE_UI:
      return std::make_unique<MessagePumpForUI>();
    case MessageLoop::TYPE_IO:
      return std::make_unique<MessagePumpForIO>();
    case MessageLoop::TYPE_DEFAULT:
      break;
  }
  return std::make_unique<MessagePumpDefault>();
}

}  // namespace

// Shared with every poster; outlives the loop, refusing tasks once the loop
// is gone.
class MessageLoop::TaskRunnerImpl : public SingleThreadTaskRunner {
 public:
  // Records the constructing thread as the one that runs tasks, so the runner has to be made on
  // the loop's own thread.
  explicit TaskRunnerImpl(MessagePump* pump)
      : pump_(pump), thread_id_(PlatformThread::CurrentId()) {}

  bool PostDelayedTask(OnceClosure task, TimeDelta delay) override {
    std::unique_lock hold(lock_);
    if (!pump_) {
      hold.unlock();  // the task's destructor may post again
      return false;
    }
    // A zero or negative delay makes an immediate task, whose run_time is not used. For a delayed
    // one the deadline is fixed here, so time spent in incoming_ counts towards the delay.
    bool delayed = delay > TimeDelta(0);
    incoming_.push_back(PendingTask{.task = std::move(task),
                                    .run_time = delayed ? NowTicks() + delay : TimeTicks(),
                                    .sequence_number = next_sequence_number_++,
                                    .delayed = delayed});
    // Under the lock, so that the pump cannot be destroyed meanwhile.
    pump_->ScheduleWork();
    return true;
  }

  bool RunsTasksInCurrentSequence() const override {
    return PlatformThread::CurrentId() == thread_id_;
  }

  // Swapping the whole vector out keeps the lock short: the tasks are sorted, run and destroyed
  // without it held.
  std::vector<PendingTask> TakeIncoming() {
    std::lock_guard hold(lock_);
    return std::exchange(incoming_, {});
  }

  // Refuses later tasks and hands back what was queued.
  std::vector<PendingTask> Detach() {
    std::lock_guard hold(lock_);
    pump_ = nullptr;
    return std::exchange(incoming_, {});
  }

 private:
  std::mutex lock_;
  MessagePump* pump_;  // null once the loop is gone
  std::vector<PendingTask> incoming_;
  uint64_t next_sequence_number_ = 0;
  const PlatformThreadId thread_id_;
};

MessageLoop::MessageLoop(Type type)
    : type_(type),
      pump_(CreatePump(type)),
      io_pump_(type == TYPE_IO ? static_cast<MessagePumpForIO*>(pump_.get()) : nullptr),
      task_runner_(std::make_shared<TaskRunnerImpl>(pump_.get())),
      task_runner_handle_(task_runner_) {
  CHECK(!t_current_loop) << "a thread has one message loop at most";
  t_current_loop = this;
}

MessageLoop::~MessageLoop() {
  CHECK(t_current_loop == this) << "a message loop is destroyed on its own thread";
  // The runner refuses new tasks first, so that the destructors of the
  // dropped ones cannot queue more behind them.
  std::vector<PendingTask> incoming = task_runner_->Detach();
  // Destroyed after Detach released the runner's lock, because a task's destructor may post and
  // would otherwise block on that lock. current() still returns this loop until the queues are
  // empty.
  incoming.clear();
  immediate_tasks_.clear();
  delayed_tasks_.clear();
  t_current_loop = nullptr;
}

MessageLoop* MessageLoop::current() { return t_current_loop; }

scoped_refptr<SingleThreadTaskRunner> MessageLoop::task_runner() const { return task_runner_; }

bool MessageLoop::RegisterIOHandler(HANDLE file, IOHandler* handler) {
  CHECK(io_pump_) << "RegisterIOHandler needs an I/O message loop";
  return io_pump_->RegisterIOHandler(file, handler);
}

bool MessageLoop::WaitForIOCompletion(TimeDelta timeout, IOHandler* handler) {
  CHECK(io_pump_) << "WaitForIOCompletion needs an I/O message loop";
  return io_pump_->WaitForIOCompletion(timeout, handler);
}

void MessageLoop::Run(RunLoop* run_loop) {
  CHECK(!current_run_loop_) << "run loops do not nest";
  current_run_loop_ = run_loop;
  // Each round serves one window message or completion, one task and one
  // due delayed task, so that none of them can starve the others.
  for (;;) {
    MessagePump::NativeWork native = pump_->DoNativeWork(run_loop->filter_);
    if (native.stop_loop) run_loop->quit_called_ = true;
    if (run_loop->quit_called_) break;
    bool did_work = native.done;
    did_work |= RunImmediateTask();
    if (run_loop->quit_called_) break;
    did_work |= RunDueDelayedTask();
    if (run_loop->quit_called_) break;
    if (did_work) continue;
    // Reached only after a round without work, so quitting when idle lets queued immediate and due
    // tasks run first. Delayed tasks not yet due do not hold it up.
    if (run_loop->quit_when_idle_received_) break;
    pump_->WaitForWork(TimeUntilNextDelayedTask());
  }
  current_run_loop_ = nullptr;
}

void MessageLoop::ReloadWorkQueue() {
  for (PendingTask& pending : task_runner_->TakeIncoming()) {
    if (!pending.delayed) {
      immediate_tasks_.push_back(std::move(pending.task));
      continue;
    }
    delayed_tasks_.push_back(std::move(pending));
    std::push_heap(delayed_tasks_.begin(), delayed_tasks_.end(), LaterTask());
  }
}

bool MessageLoop::RunImmediateTask() {
  // Newly posted tasks are fetched only once the older ones have run, which keeps posting order
  // and takes the lock once per batch.
  if (immediate_tasks_.empty()) ReloadWorkQueue();
  if (immediate_tasks_.empty()) return false;
  OnceClosure task = std::move(immediate_tasks_.front());
  immediate_tasks_.pop_front();
  std::move(task).Run();
  return true;
}

bool MessageLoop::RunDueDelayedTask() {
  if (delayed_tasks_.empty() || delayed_tasks_.front().run_time > task_runner_->NowTicks())
    return false;
  // LaterTask keeps the earliest deadline at the front; pop_heap moves it to the back, where it
  // can be taken off. With deadlines 30, 10 and 20, the task for 10 goes first, and at time 10 it
  // already counts as due.
  std::pop_heap(delayed_tasks_.begin(), delayed_tasks_.end(), LaterTask());
  OnceClosure task = std::move(delayed_tasks_.back().task);
  delayed_tasks_.pop_back();
  std::move(task).Run();
  return true;
}

uint32_t MessageLoop::TimeUntilNextDelayedTask() const {
  if (delayed_tasks_.empty()) return kWaitForever;
  return ToWaitMilliseconds(delayed_tasks_.front().run_time, task_runner_->NowTicks());
}

}  // namespace base
