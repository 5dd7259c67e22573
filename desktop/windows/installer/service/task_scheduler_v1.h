// Scheduled tasks over Task Scheduler 1.0, the scheduler of Windows XP and
// Server 2003: one work item file per task. Lives on the thread that made it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V1_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V1_H_

#include "base/win/com_ptr.h"
#include "desktop/windows/installer/service/task_scheduler.h"
#include "desktop/windows/installer/service/task_scheduler_interfaces.h"

namespace installer {

class TaskSchedulerV1 : public TaskScheduler {
 public:
  TaskSchedulerV1();
  TaskSchedulerV1(const TaskSchedulerV1&) = delete;
  TaskSchedulerV1& operator=(const TaskSchedulerV1&) = delete;
  ~TaskSchedulerV1() override;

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
  // The work item of the full task name |full_name|; null when it cannot be
  // opened.
  base::win::ComPtr<ITask> OpenWorkItem(const std::wstring& full_name);
  // Whether the work item |full_name| belongs to this installer and would run
  // a program that is gone.
  bool IsStale(const std::wstring& full_name);

  base::win::ComPtr<ITaskScheduler> scheduler_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V1_H_
