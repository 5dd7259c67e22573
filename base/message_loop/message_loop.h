// The task queue of one thread, and what the thread serves between tasks:
// nothing (TYPE_DEFAULT), window messages (TYPE_UI) or overlapped I/O
// (TYPE_IO). A thread has at most one; it is made and destroyed on that
// thread, and a RunLoop runs it. Tasks posted from any thread through
// task_runner() run on this one, in order; delayed ones by the loop's own
// clock (the monotonic one).
#ifndef BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_
#define BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/callback.h"
#include "base/message_loop/io_handler.h"
#include "base/message_loop/message_pump.h"
#include "base/task/task_runner.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/time/time.h"

namespace base {

class RunLoop;

class MessageLoop {
 public:
  enum Type { TYPE_DEFAULT, TYPE_UI, TYPE_IO };

  explicit MessageLoop(Type type = TYPE_DEFAULT);
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  // Tasks still queued are destroyed without running; the runner refuses
  // tasks from then on.
  ~MessageLoop();

  // The calling thread's loop, or null.
  static MessageLoop* current();

  Type type() const { return type_; }
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;

  // TYPE_IO only. Completions of overlapped operations on `file` go to
  // `handler` on this thread. False, with the thread's last error set, when
  // the handle cannot be associated with the loop's completion port (Wine
  // refuses the reading end of a mailslot, for one).
  bool RegisterIOHandler(HANDLE file, IOHandler* handler);
  // TYPE_IO only, from a task of this loop: waits up to `timeout` for the
  // next completion meant for `handler` (a cancelled read's, so that its
  // buffer can be freed) and delivers it. False on time-out.
  bool WaitForIOCompletion(TimeDelta timeout, IOHandler* handler);

 private:
  friend class RunLoop;
  class TaskRunnerImpl;

  struct PendingTask {
    OnceClosure task;
    TimeTicks run_time;  // for delayed tasks
    uint64_t sequence_number;
    bool delayed;
  };
  // Orders the delayed queue: earliest run time first, ties in posting order.
  struct LaterTask {
    bool operator()(const PendingTask& a, const PendingTask& b) const {
      if (a.run_time != b.run_time) return a.run_time > b.run_time;
      return a.sequence_number > b.sequence_number;
    }
  };

  void Run(RunLoop* run_loop);
  // Moves what other threads posted into this thread's queues.
  void ReloadWorkQueue();
  bool RunImmediateTask();
  bool RunDueDelayedTask();
  uint32_t TimeUntilNextDelayedTask() const;

  const Type type_;
  std::unique_ptr<MessagePump> pump_;
  MessagePumpForIO* const io_pump_;  // pump_ for TYPE_IO, else null
  const std::shared_ptr<TaskRunnerImpl> task_runner_;
  ThreadTaskRunnerHandle task_runner_handle_;
  std::deque<OnceClosure> immediate_tasks_;
  std::vector<PendingTask> delayed_tasks_;  // a heap by LaterTask
  RunLoop* current_run_loop_ = nullptr;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_LOOP_H_
