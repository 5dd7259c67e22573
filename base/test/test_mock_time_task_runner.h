// A task runner for tests with a clock of its own that moves only when told,
// so that a 6-second retry is tested without waiting 6 seconds:
//
//   auto runner = std::make_shared<base::TestMockTimeTaskRunner>();
//   base::ThreadTaskRunnerHandle handle(runner);   // for code that asks
//   fetcher.Start();                               // posts a retry in 6 s
//   runner->FastForwardBy(std::chrono::seconds(6));
//
// Tasks run on the thread that calls RunUntilIdle or FastForwardBy, in the
// order of their due time on the mock clock, ties in posting order. Tasks may
// be posted from any thread.
#ifndef BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_
#define BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/callback.h"
#include "base/task/task_runner.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"

namespace base {

class TestMockTimeTaskRunner : public SingleThreadTaskRunner {
 public:
  TestMockTimeTaskRunner();
  TestMockTimeTaskRunner(const TestMockTimeTaskRunner&) = delete;
  TestMockTimeTaskRunner& operator=(const TestMockTimeTaskRunner&) = delete;
  ~TestMockTimeTaskRunner() override;

  bool PostDelayedTask(OnceClosure task, TimeDelta delay) override;
  // True on the thread that made the runner, the one that runs its tasks.
  bool RunsTasksInCurrentSequence() const override;
  TimeTicks NowTicks() const override;

  // Runs what is due now, including what those tasks post for now.
  void RunUntilIdle();
  // Moves the clock forward by `delta`, running each task that falls due on
  // the way at its own due time.
  void FastForwardBy(TimeDelta delta);
  // Runs every task, moving the clock as far as the last one needs.
  void FastForwardUntilNoTasksRemain();

  size_t GetPendingTaskCount() const;
  bool HasPendingTask() const { return GetPendingTaskCount() != 0; }
  // The time until the next task is due; zero when one is due now, and
  // TimeDelta::max() when none is queued.
  TimeDelta NextPendingTaskDelay() const;
  void ClearPendingTasks();

 private:
  struct PendingTask {
    OnceClosure task;
    TimeTicks run_time;
    uint64_t sequence_number;
  };
  struct LaterTask {
    bool operator()(const PendingTask& a, const PendingTask& b) const {
      if (a.run_time != b.run_time) return a.run_time > b.run_time;
      return a.sequence_number > b.sequence_number;
    }
  };

  // Runs tasks due by `deadline` (no deadline: all), advancing the clock.
  void RunTasksUntil(std::optional<TimeTicks> deadline);
  // The next task due by `deadline`, taken off the queue, with the clock
  // moved to its due time.
  std::optional<PendingTask> TakeNextTask(std::optional<TimeTicks> deadline);

  const PlatformThreadId thread_id_;
  mutable std::mutex lock_;
  TimeTicks now_;
  std::vector<PendingTask> tasks_;  // a heap by LaterTask
  uint64_t next_sequence_number_ = 0;
};

}  // namespace base

#endif  // BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_
