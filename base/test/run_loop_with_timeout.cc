#include "base/test/run_loop_with_timeout.h"

#include <memory>
#include <utility>

#include "base/threading/thread_task_runner_handle.h"

namespace base::test {

bool RunLoopWithTimeout(RunLoop& run_loop, TimeDelta timeout) {
  // The guard may outlive this call in the loop's queue: it holds only what
  // stays valid (a shared flag and the loop's weak quit closure).
  auto timed_out = std::make_shared<bool>(false);
  ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      [timed_out, quit = run_loop.QuitClosure()]() mutable {
        *timed_out = true;
        std::move(quit).Run();
      },
      timeout);
  run_loop.Run();
  return !*timed_out;
}

}  // namespace base::test
