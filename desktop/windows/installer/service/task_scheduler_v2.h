// Scheduled tasks over Task Scheduler 2.0 (Windows Vista and later): task
// definitions registered in the scheduler's root folder. Lives on the thread
// that made it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V2_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V2_H_

#include "base/win/com_ptr.h"
#include "desktop/windows/installer/service/task_scheduler.h"
#include "desktop/windows/installer/service/task_scheduler_interfaces.h"

namespace installer {

class TaskSchedulerV2 : public TaskScheduler {
 public:
  TaskSchedulerV2();
  TaskSchedulerV2(const TaskSchedulerV2&) = delete;
  TaskSchedulerV2& operator=(const TaskSchedulerV2&) = delete;
  ~TaskSchedulerV2() override;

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
  // Fills |definition| from |info|; false on the first property that cannot
  // be set.
  bool DescribeTask(const TaskInfo& info, const std::wstring& account, ITaskDefinition* definition);
  bool AddTriggers(const TaskInfo& info, const std::wstring& account, const std::wstring& time,
                   ITaskDefinition* definition);
  bool RegisterTask(const TaskInfo& info, const std::wstring& account, ITaskDefinition* definition,
                    base::win::ComPtr<IRegisteredTask>* registered);
  // The registered task of the full name |full_name|; null when there is
  // none.
  base::win::ComPtr<IRegisteredTask> OpenTask(const std::wstring& full_name);
  bool IsStale(IRegisteredTask* task);

  base::win::ComPtr<ITaskService> service_;
  base::win::ComPtr<ITaskFolder> root_folder_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_V2_H_
