// Where work is posted. Every thread that runs tasks (a message loop's thread,
// a pool's worker) has a runner; work moves between threads only through
// them. Delays are measured by the runner's own clock, which a test replaces.
#ifndef BASE_TASK_TASK_RUNNER_H_
#define BASE_TASK_TASK_RUNNER_H_

#include <memory>

#include "base/callback.h"
#include "base/time/time.h"

namespace base {

class SequencedTaskRunner {
 public:
  virtual ~SequencedTaskRunner() = default;

  // Tasks posted with equal delays run in the order they were posted, one at
  // a time. Returns false when the runner no longer accepts tasks; the task is
  // then destroyed without running. May be called from any thread.
  virtual bool PostDelayedTask(OnceClosure task, TimeDelta delay) = 0;
  bool PostTask(OnceClosure task) { return PostDelayedTask(std::move(task), TimeDelta(0)); }

  // Run loops do not nest here, so no task ever runs inside another; the
  // name documents that the caller relies on it.
  bool PostNonNestableTask(OnceClosure task) { return PostTask(std::move(task)); }

  virtual bool RunsTasksInCurrentSequence() const = 0;

  // The clock by which this runner's delays are measured. Code that needs
  // "now" next to its delayed tasks reads it here, so that a test's mock
  // clock moves both together.
  virtual TimeTicks NowTicks() const { return TimeTicksNow(); }
};

// A sequence bound to one thread.
class SingleThreadTaskRunner : public SequencedTaskRunner {};

template <typename T>
using scoped_refptr = std::shared_ptr<T>;

}  // namespace base

#endif  // BASE_TASK_TASK_RUNNER_H_
