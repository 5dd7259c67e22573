/*
 * Checks the mock clock and the run order of its tasks in two tests: one follows a retry that
 * posts itself again, the other covers ties in due time and the dropping of what is left.
 */
#include "base/test/test_mock_time_task_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using std::chrono::seconds;
using std::chrono_literals::operator""ms;

TEST(TestMockTimeTaskRunnerTest, FastForwardRunsEachTaskAtItsOwnDueTime) {
  auto runner = std::make_shared<TestMockTimeTaskRunner>();
  // The retry posts its successor through ThreadTaskRunnerHandle::Get(), which finds the mock only
  // while this handle lives.
  ThreadTaskRunnerHandle handle(runner);
  const TimeTicks start = runner->NowTicks();
  // When each task ran, in milliseconds on the mock clock.
  std::vector<std::pair<std::string, int64_t>> log;
  auto seen_at = [&](const char* what) {
    log.emplace_back(what, (runner->NowTicks() - start) / 1ms);
  };
  using Log = decltype(log);
  // A retry six seconds after a failure, which reschedules itself once.
  runner->PostDelayedTask(
      [&] {
        seen_at("retry");
        ThreadTaskRunnerHandle::Get()->PostDelayedTask([&] { seen_at("second retry"); },
                                                       seconds(6));
      },
      seconds(6));
  runner->PostTask([&] { seen_at("now"); });
  EXPECT_EQ(runner->NextPendingTaskDelay(), TimeDelta(0));

  runner->RunUntilIdle();
  EXPECT_EQ(log, (Log{{"now", 0}}));
  EXPECT_EQ(runner->NextPendingTaskDelay(), seconds(6));

  // One millisecond short of the retry's due time, so nothing may run yet.
  runner->FastForwardBy(5999ms);
  EXPECT_EQ(log.size(), 1u);
  // Goes from 5999 to 13999 ms: the retry runs at 6000 and posts for 12000, which still lies
  // before the deadline, so both run in this one call.
  runner->FastForwardBy(seconds(8));
  EXPECT_EQ(log, (Log{{"now", 0}, {"retry", 6000}, {"second retry", 12000}}));
  EXPECT_EQ(runner->NowTicks() - start, 13999ms);
  EXPECT_FALSE(runner->HasPendingTask());
  EXPECT_EQ(runner->NextPendingTaskDelay(), TimeDelta::max());
}

TEST(TestMockTimeTaskRunnerTest, EqualDueTimesRunInPostingOrderAndClearDropsTheRest) {
  auto runner = std::make_shared<TestMockTimeTaskRunner>();
  std::string log;
  runner->PostDelayedTask([&] { log += "b"; }, seconds(2));
  runner->PostDelayedTask([&] { log += "a"; }, seconds(1));
  runner->PostDelayedTask([&] { log += "c"; }, seconds(2));
  runner->PostDelayedTask([&] { log += "late"; }, seconds(60));
  // The deadline is inclusive: b and c, due at exactly 2 s, run after a.
  runner->FastForwardBy(seconds(2));
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(runner->GetPendingTaskCount(), 1u);
  runner->ClearPendingTasks();
  // Would reach the task at 60 s if it were still queued.
  runner->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(log, "abc");
}

}  // namespace
}  // namespace base
