/*
 * Checks when the fallback scheduler is brought in, using two fakes, "2" as the primary and "1" as
 * the fallback, that write their calls to one shared log. Comparing the whole log pins the order
 * of the calls as well as their number.
 */
#include "desktop/windows/installer/service/task_scheduler_fallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/windows/installer/service/fake_task_scheduler.h"

namespace installer {
namespace {

using test::FakeTaskScheduler;
using test::TaskSchedulerLog;

TEST(FallbackTaskSchedulerTest, TurnsToTheOlderSchedulerOnlyForWhatTheNewerRefuses) {
  struct {
    // What each fake is told to answer; at least one of them connects in every case, so Init is
    // expected to succeed throughout.
    bool v2_connects, v2_creates, v1_connects, v1_creates;
    bool created;
    // In the first case "1 init" comes after "2 create": the deletion, not the creation, connects
    // the fallback. In the fourth the fallback cannot connect, and "1 init" still appears once
    // although creation and deletion both ask for it.
    std::vector<std::string> log;
  } const kCases[] = {
      {true, true, true, true, true, {"2 init", "2 create", "1 init", "2 delete", "1 delete"}},
      {true,
       false,
       true,
       true,
       true,
       {"2 init", "2 create", "1 init", "1 create", "2 delete", "1 delete"}},
      {false, true, true, true, true, {"2 init", "1 init", "1 create", "1 delete"}},
      {true, false, false, true, false, {"2 init", "2 create", "1 init", "2 delete"}},
      {true,
       false,
       true,
       false,
       false,
       {"2 init", "2 create", "1 init", "1 create", "2 delete", "1 delete"}},
  };
  for (const auto& c : kCases) {
    TaskSchedulerLog log;
    FallbackTaskScheduler scheduler(
        std::make_unique<FakeTaskScheduler>(&log, "2", c.v2_connects, c.v2_creates),
        std::make_unique<FakeTaskScheduler>(&log, "1", c.v1_connects, c.v1_creates));
    ASSERT_TRUE(scheduler.Init());
    EXPECT_EQ(c.created, scheduler.CreateTask(TaskInfo(base::CommandLine(base::FilePath()))));
    // A task may have been made by either; deleting it asks both.
    scheduler.DeleteTask(L"Autoupdate 1");
    // The four flags identify the failing case: the second one prints 1011.
    EXPECT_EQ(c.log, log.calls) << c.v2_connects << c.v2_creates << c.v1_connects << c.v1_creates;
  }
}

TEST(FallbackTaskSchedulerTest, InitFailsWhenNeitherConnects) {
  TaskSchedulerLog log;
  FallbackTaskScheduler scheduler(std::make_unique<FakeTaskScheduler>(&log, "2", false, true),
                                  std::make_unique<FakeTaskScheduler>(&log, "1", false, true));
  EXPECT_FALSE(scheduler.Init());
}

}  // namespace
}  // namespace installer
