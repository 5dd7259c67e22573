// A task scheduler that keeps to Task Scheduler 2.0 and turns to 1.0 for
// what 2.0 refuses: systems whose 2.0 service lacks a part of its interface
// still get their tasks, through the older interface that every Windows
// from Vista on keeps alongside. Tasks of either are one store, so
// deletions go to both. Used on the thread that made it, COM initialised.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_FALLBACK_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_FALLBACK_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/windows/installer/service/task_scheduler.h"

namespace installer {

class FallbackTaskScheduler : public TaskScheduler {
 public:
  FallbackTaskScheduler(std::unique_ptr<TaskScheduler> primary,
                        std::unique_ptr<TaskScheduler> fallback);
  ~FallbackTaskScheduler() override;

  // True when either scheduler connects.
  bool Init() override;
  bool CreateTask(const TaskInfo& info) override;
  void DeleteStaleTasks() override;
  void DeleteTask(const std::wstring& name) override;
  void SetDailyInterval(const std::wstring& name, int days) override;
  void SetEnabled(const std::wstring& name, bool enabled) override;
  bool RunTask(const std::wstring& name, const std::vector<std::wstring>& arguments) override;
  TaskStatus GetStatus(const std::wstring& name) override;
  std::optional<base::FileTime> GetLastRunTime(const std::wstring& name) override;

 private:
  // The schedulers that connected, the primary first.
  std::vector<TaskScheduler*> Connected();
  // The fallback, connected on first need; null when it cannot connect.
  TaskScheduler* GetFallback();

  std::unique_ptr<TaskScheduler> primary_;
  std::unique_ptr<TaskScheduler> fallback_;
  bool primary_connected_ = false;
  std::optional<bool> fallback_connected_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_FALLBACK_H_
