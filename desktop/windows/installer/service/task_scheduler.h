// The installer's scheduled tasks (the browser's automatic update) over the
// two generations of the Windows Task Scheduler, behind one interface. Every
// task the installer makes carries the product's name prefix, so that its own
// tasks can be found again and no other program's task is ever touched.
//
// A scheduler is made for one piece of work and used on the thread that made
// it, which must have initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"

namespace installer {

enum class TaskTrigger {
  // Runs once, as soon as it is created, and is deleted afterwards.
  kRunOnceNow = 0,
  kDaily = 1,
  // Runs only when started explicitly (or at logon, when asked).
  kNone = 2,
};

enum class TaskStatus {
  kNotFound = 0,
  kDisabled = 1,
  // The state could not be read, or is none of the others.
  kIndeterminate = 2,
  // Waiting for its trigger.
  kReady = 3,
  kRunning = 4,
  // No more runs, not scheduled or no valid trigger.
  kWillNotRun = 5,
};

struct TaskInfo {
  explicit TaskInfo(const base::CommandLine& command_line);

  base::CommandLine command_line;
  // Without the product's prefix (GetScheduledTaskName adds it).
  std::wstring name;
  std::wstring description;
  // For all users: the task runs as SYSTEM rather than as the current user.
  bool system_level = false;
  // 0 means no limit.
  int max_run_time_seconds = 0;
  TaskTrigger trigger_kind = TaskTrigger::kRunOnceNow;
  // Also start at logon (at boot for a system-level task); not for a task
  // that runs once now.
  bool logon_trigger = false;
  // Start only while a network connection is available (Task Scheduler 2.0).
  bool network_only = false;
};

// "<product> scheduled <name>": the full name of one of the installer's tasks.
std::wstring GetScheduledTaskName(const std::wstring& name);

class TaskScheduler {
 public:
  // Task Scheduler 2.0 alone from Windows Vista on: a 1.0 task there would
  // lack the network condition, the delay and the boot trigger, so a 2.0
  // that refuses is a failure to report, not a reason to turn to 1.0.
  // 1.0 before Vista. Call Init first.
  static std::unique_ptr<TaskScheduler> Create();

  virtual ~TaskScheduler() = default;

  // Connects to the scheduler; false when it is not available.
  virtual bool Init() = 0;
  // Replaces any task of the same name.
  virtual bool CreateTask(const TaskInfo& info) = 0;
  // Deletes the enabled tasks of this installer whose program no longer
  // exists.
  virtual void DeleteStaleTasks() = 0;
  // Failures are ignored: a task that is not there is as good as deleted.
  virtual void DeleteTask(const std::wstring& name) = 0;
  virtual void SetDailyInterval(const std::wstring& name, int days) = 0;
  virtual void SetEnabled(const std::wstring& name, bool enabled) = 0;
  virtual bool RunTask(const std::wstring& name, const std::vector<std::wstring>& arguments) = 0;
  virtual TaskStatus GetStatus(const std::wstring& name) = 0;
  // None when the task never ran or cannot be read.
  virtual std::optional<base::FileTime> GetLastRunTime(const std::wstring& name) = 0;
};

// Whether |task_name| is one of this installer's tasks: it starts with the
// product's prefix, ignoring ASCII case.
bool IsInstallerTaskName(const std::wstring& task_name);

// A local calendar time, as both schedulers report a task's last run, on the
// system clock; none when it is not a valid time.
std::optional<base::FileTime> LocalTimeToFileTime(const SYSTEMTIME& local_time);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TASK_SCHEDULER_H_
