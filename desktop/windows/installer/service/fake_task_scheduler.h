// For tests: a scheduler that connects and creates as it is told and logs
// what it is asked, each call as "init", "delete stale", "create" or
// "delete", after the scheduler's name when it has one. Header only.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_FAKE_TASK_SCHEDULER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_FAKE_TASK_SCHEDULER_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/windows/installer/service/task_scheduler.h"

namespace installer::test {

struct TaskSchedulerLog {
  std::vector<std::string> calls;
  // The last task a scheduler was asked to create.
  std::optional<TaskInfo> created;
};

class FakeTaskScheduler : public TaskScheduler {
 public:
  // |log| must outlive the scheduler.
  explicit FakeTaskScheduler(TaskSchedulerLog* log, std::string name = {}, bool connects = true,
                             bool creates = true)
      : log_(log), name_(std::move(name)), connects_(connects), creates_(creates) {}

  bool Init() override {
    Log("init");
    return connects_;
  }
  bool CreateTask(const TaskInfo& info) override {
    Log("create");
    log_->created = info;
    return creates_;
  }
  void DeleteStaleTasks() override { Log("delete stale"); }
  void DeleteTask(const std::wstring&) override { Log("delete"); }
  void SetDailyInterval(const std::wstring&, int) override {}
  void SetEnabled(const std::wstring&, bool) override {}
  bool RunTask(const std::wstring&, const std::vector<std::wstring>&) override { return false; }
  TaskStatus GetStatus(const std::wstring&) override { return TaskStatus::kNotFound; }
  std::optional<base::FileTime> GetLastRunTime(const std::wstring&) override {
    return std::nullopt;
  }

 private:
  void Log(const char* call) { log_->calls.push_back(name_.empty() ? call : name_ + " " + call); }

  TaskSchedulerLog* const log_;
  const std::string name_;
  const bool connects_;
  const bool creates_;
};

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_FAKE_TASK_SCHEDULER_H_
