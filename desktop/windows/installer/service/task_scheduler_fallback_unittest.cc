#include "desktop/windows/installer/service/task_scheduler_fallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace installer {
namespace {

// A scheduler that connects and creates as told, and logs what it was asked.
class StandInScheduler : public TaskScheduler {
 public:
  StandInScheduler(std::string name, bool connects, bool creates, std::vector<std::string>* log)
      : name_(std::move(name)), connects_(connects), creates_(creates), log_(log) {}

  bool Init() override {
    log_->push_back(name_ + " init");
    return connects_;
  }
  bool CreateTask(const TaskInfo& info) override {
    log_->push_back(name_ + " create");
    return creates_;
  }
  void DeleteStaleTasks() override { log_->push_back(name_ + " stale"); }
  void DeleteTask(const std::wstring& name) override { log_->push_back(name_ + " delete"); }
  void SetDailyInterval(const std::wstring&, int) override {}
  void SetEnabled(const std::wstring&, bool) override {}
  bool RunTask(const std::wstring&, const std::vector<std::wstring>&) override { return false; }
  TaskStatus GetStatus(const std::wstring&) override { return TaskStatus::kNotFound; }
  std::optional<base::FileTime> GetLastRunTime(const std::wstring&) override {
    return std::nullopt;
  }

 private:
  const std::string name_;
  const bool connects_;
  const bool creates_;
  std::vector<std::string>* const log_;
};

TEST(FallbackTaskSchedulerTest, TurnsToTheOlderSchedulerOnlyForWhatTheNewerRefuses) {
  struct {
    bool v2_connects, v2_creates, v1_connects, v1_creates;
    bool created;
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
    std::vector<std::string> log;
    FallbackTaskScheduler scheduler(
        std::make_unique<StandInScheduler>("2", c.v2_connects, c.v2_creates, &log),
        std::make_unique<StandInScheduler>("1", c.v1_connects, c.v1_creates, &log));
    ASSERT_TRUE(scheduler.Init());
    EXPECT_EQ(c.created, scheduler.CreateTask(TaskInfo(base::CommandLine(base::FilePath()))));
    // A task may have been made by either; deleting it asks both.
    scheduler.DeleteTask(L"Autoupdate 1");
    EXPECT_EQ(c.log, log) << c.v2_connects << c.v2_creates << c.v1_connects << c.v1_creates;
  }
}

TEST(FallbackTaskSchedulerTest, InitFailsWhenNeitherConnects) {
  std::vector<std::string> log;
  FallbackTaskScheduler scheduler(std::make_unique<StandInScheduler>("2", false, true, &log),
                                  std::make_unique<StandInScheduler>("1", false, true, &log));
  EXPECT_FALSE(scheduler.Init());
}

}  // namespace
}  // namespace installer
