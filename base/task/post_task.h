// Posting to the process's task scheduler by what a task needs rather than
// by thread:
//
//   base::PostTaskWithTraitsAndReply(
//       {.may_block = true}, [sender = std::move(sender)] {},  // destroyed on a worker
//       std::move(done));                                     // then this, here
//
// The scheduler must exist (TaskScheduler::Create) and be started. Any thread.
#ifndef BASE_TASK_POST_TASK_H_
#define BASE_TASK_POST_TASK_H_

#include "base/callback.h"
#include "base/task/task_traits.h"

namespace base {

// False when the scheduler no longer accepts tasks.
bool PostTaskWithTraits(const TaskTraits& traits, OnceClosure task);

// Runs `task` on a worker, then `reply` on the calling sequence. When the
// task is dropped (shutdown) the reply never runs; it is destroyed with it.
bool PostTaskWithTraitsAndReply(const TaskTraits& traits, OnceClosure task, OnceClosure reply);

}  // namespace base

#endif  // BASE_TASK_POST_TASK_H_
