// The runner of the sequence the calling code runs on: a message loop's
// thread, or the sequence of a pool task. Code that must answer on "its own"
// sequence takes the runner from here.
#ifndef BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_
#define BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_

#include "base/task/task_runner.h"

namespace base {

class SequencedTaskRunnerHandle {
 public:
  // Fails when the calling code runs on no sequence.
  static scoped_refptr<SequencedTaskRunner> Get();

  // Makes `runner` the current sequence's runner for this scope; scopes nest
  // and end in reverse order.
  explicit SequencedTaskRunnerHandle(scoped_refptr<SequencedTaskRunner> runner);
  SequencedTaskRunnerHandle(const SequencedTaskRunnerHandle&) = delete;
  SequencedTaskRunnerHandle& operator=(const SequencedTaskRunnerHandle&) = delete;
  ~SequencedTaskRunnerHandle();

 private:
  scoped_refptr<SequencedTaskRunner> runner_;
  SequencedTaskRunnerHandle* const outer_;
};

}  // namespace base

#endif  // BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_
