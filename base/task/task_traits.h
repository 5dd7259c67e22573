// What a task posted to the task scheduler asks of the thread that runs it.
#ifndef BASE_TASK_TASK_TRAITS_H_
#define BASE_TASK_TASK_TRAITS_H_

namespace base {

enum class TaskPriority {
  BACKGROUND,     // the user does not wait for it
  USER_VISIBLE,   // the user sees its result sometime
  USER_BLOCKING,  // the user waits for it now
};

// What becomes of a task when the scheduler (or pool) shuts down. A task
// posted with a delay counts as SKIP_ON_SHUTDOWN whatever it asks: shutdown
// does not wait for time to pass.
enum class TaskShutdownBehavior {
  // Not started by then: dropped. Running: shutdown does not wait for it.
  CONTINUE_ON_SHUTDOWN,
  // Not started by then: dropped. Running: shutdown waits for it.
  SKIP_ON_SHUTDOWN,
  // Shutdown runs it, queued or running, before it returns (pending file
  // writes, for one).
  BLOCK_SHUTDOWN,
};

struct TaskTraits {
  TaskPriority priority = TaskPriority::USER_VISIBLE;
  // The task may block on files, the network, or waits on events and
  // processes. Such tasks get threads of their own, so that they do not
  // hold up the short ones.
  bool may_block = false;
  TaskShutdownBehavior shutdown_behavior = TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
};

}  // namespace base

#endif  // BASE_TASK_TASK_TRAITS_H_
