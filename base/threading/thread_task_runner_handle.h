// The runner of the calling thread's message loop (or of a test's mock
// clock). Setting it sets the sequenced one too, since a thread is a sequence.
#ifndef BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_
#define BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_

#include "base/task/task_runner.h"
#include "base/threading/sequenced_task_runner_handle.h"

namespace base {

class ThreadTaskRunnerHandle {
 public:
  // Fails when the calling thread has no runner.
  static scoped_refptr<SingleThreadTaskRunner> Get();
  static bool IsSet();

  // Makes `runner` the calling thread's runner for this scope; scopes nest
  // and end in reverse order.
  explicit ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> runner);
  ThreadTaskRunnerHandle(const ThreadTaskRunnerHandle&) = delete;
  ThreadTaskRunnerHandle& operator=(const ThreadTaskRunnerHandle&) = delete;
  ~ThreadTaskRunnerHandle();

 private:
  scoped_refptr<SingleThreadTaskRunner> runner_;
  ThreadTaskRunnerHandle* const outer_;
  SequencedTaskRunnerHandle sequenced_handle_;
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_
