/*
 * Builds and recognises the full names of the installer's tasks, converts the local times that
 * schedulers report, and picks the scheduler for the running Windows. Naming and recognition share
 * one prefix, so a task named here is also recognised here.
 */
#include "desktop/windows/installer/service/task_scheduler.h"

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/service/task_scheduler_v1.h"
#include "desktop/windows/installer/service/task_scheduler_v2.h"

namespace installer {

namespace {

// The spaces at both ends belong to the name: product "Tarna" and task "Autoupdate 1" give "Tarna
// scheduled Autoupdate 1".
constexpr wchar_t kScheduledInfix[] = L" scheduled ";

std::wstring GetTaskNamePrefix() {
  return base::UTF8ToWide(branding::GetProductName()) + kScheduledInfix;
}

}  // namespace

TaskInfo::TaskInfo(const base::CommandLine& command_line) : command_line(command_line) {}

std::wstring GetScheduledTaskName(const std::wstring& name) { return GetTaskNamePrefix() + name; }

bool IsInstallerTaskName(const std::wstring& task_name) {
  return base::StartsWithCaseInsensitiveASCII(task_name, GetTaskNamePrefix());
}

std::optional<base::FileTime> LocalTimeToFileTime(const SYSTEMTIME& local_time) {
  SYSTEMTIME utc;
  FILETIME file_time;
  // A null zone means the system's current one: at UTC+2, 14:00 local becomes 12:00 UTC. The
  // second call reads |utc| only once the first has filled it.
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local_time, &utc) ||
      !::SystemTimeToFileTime(&utc, &file_time))
    return std::nullopt;
  return base::FileTimeFromFILETIME(file_time);
}

std::unique_ptr<TaskScheduler> TaskScheduler::Create() {
  if (base::win::GetVersion() >= base::win::VERSION_VISTA)
    return std::make_unique<TaskSchedulerV2>();
  return std::make_unique<TaskSchedulerV1>();
}

}  // namespace installer
