/*
 * Keeps scheduled tasks as Task Scheduler 1.0 work items. Init obtains the scheduler object that
 * the other methods use, so it must succeed first. The public methods take short names and add the
 * product's prefix, while the helpers, the enumeration and the stale check work with full names. A
 * work item is opened afresh for each call and edited in memory; an edit lasts only once Save has
 * written it back. Creating a task runs in a fixed order: delete the old one, describe, add
 * triggers, save, widen access, start.
 */
#include "desktop/windows/installer/service/task_scheduler_v1.h"

#include <aclapi.h>
#include <sddl.h>

#include <iterator>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {

namespace {

using base::win::ComPtr;

constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr WORD kEveryDay = 1;
// Authenticated users, who may read and start a system-level task so that
// the browser's updater, running as any user, can find and run it.
constexpr wchar_t kAuthenticatedUsersSid[] = L"S-1-5-11";

// The scheduler service reads a work item's file whenever it changes, and
// something else (a virus scanner) may too; deleting the file meanwhile
// fails with a sharing violation, so it is tried a few times.
constexpr int kDeleteAttempts = 20;
constexpr DWORD kDeleteRetryDelayMs = 50;

constexpr wchar_t kWorkItemExtension[] = L".job";

struct StatusMapping {
  HRESULT status;
  TaskStatus task_status;
};

// GetStatus searches this table after its own check for disabled tasks; a code that is not listed
// comes out as kIndeterminate. A task that has not run yet counts as ready, because it is still
// waiting for its trigger.
constexpr StatusMapping kStatusMappings[] = {
    {SCHED_S_TASK_READY, TaskStatus::kReady},
    {SCHED_S_TASK_HAS_NOT_RUN, TaskStatus::kReady},
    {SCHED_S_TASK_RUNNING, TaskStatus::kRunning},
    {SCHED_S_TASK_DISABLED, TaskStatus::kDisabled},
    {SCHED_S_TASK_TERMINATED, TaskStatus::kIndeterminate},
    {SCHED_S_TASK_NO_MORE_RUNS, TaskStatus::kWillNotRun},
    {SCHED_S_TASK_NOT_SCHEDULED, TaskStatus::kWillNotRun},
    {SCHED_S_TASK_NO_VALID_TRIGGERS, TaskStatus::kWillNotRun},
};

HRESULT DeleteWorkItem(ITaskScheduler* scheduler, const std::wstring& full_name) {
  HRESULT result = E_FAIL;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    // The pause comes before each retry and not before the first attempt: 20 attempts make 19
    // pauses of 50 ms, so a file that stays locked holds the caller for about 950 ms.
    if (attempt > 0) ::Sleep(kDeleteRetryDelayMs);
    result = scheduler->Delete(full_name.c_str());
    // Only a sharing violation is worth waiting for. Success, a missing task or any other error
    // ends the loop at once.
    if (result != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)) break;
  }
  return result;
}

// Some schedulers report the status of the last run rather than the
// disabled flag, so the flag is read as well.
bool IsDisabled(ITask* task, HRESULT status) {
  DWORD flags = 0;
  // When the flags cannot be read, the status alone decides.
  return status == SCHED_S_TASK_DISABLED ||
         (SUCCEEDED(task->GetFlags(&flags)) && (flags & TASK_FLAG_DISABLED));
}

bool Save(ITask* task) {
  ComPtr<IPersistFile> file;
  // A null file name saves to the work item's own file. Without this step the settings made on
  // |task| would be lost when the object is released.
  return SUCCEEDED(task->QueryInterface(IID_PPV_ARGS(&file))) &&
         SUCCEEDED(file->Save(nullptr, TRUE));
}

// A trigger that starts today at the current hour and minute.
TASK_TRIGGER MakeTrigger(TASK_TRIGGER_TYPE type) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // Zeroing leaves the trigger without an end date, a repetition or flags; the size field tells
  // the scheduler which layout it is given.
  TASK_TRIGGER trigger = {};
  trigger.cbTriggerSize = sizeof(trigger);
  trigger.wBeginYear = now.wYear;
  trigger.wBeginMonth = now.wMonth;
  trigger.wBeginDay = now.wDay;
  // The structure has no seconds: at 10:15:42 the start time becomes 10:15, which has already
  // passed. A task that is to run at once therefore relies on the explicit Run in CreateTask.
  trigger.wStartHour = now.wHour;
  trigger.wStartMinute = now.wMinute;
  trigger.TriggerType = type;
  // The interval belongs to the daily type alone; the other types used here leave the union at
  // zero.
  if (type == TASK_TIME_TRIGGER_DAILY) trigger.Type.Daily.DaysInterval = kEveryDay;
  return trigger;
}

bool AddTrigger(ITask* task, TASK_TRIGGER_TYPE type) {
  WORD index = 0;
  ComPtr<ITaskTrigger> trigger;
  // CreateTrigger attaches a new trigger to the task, and SetTrigger then replaces its default
  // settings. |index| receives its position and is not needed further.
  if (FAILED(task->CreateTrigger(&index, &trigger))) return false;
  TASK_TRIGGER description = MakeTrigger(type);
  return SUCCEEDED(trigger->SetTrigger(&description));
}

// A task that runs once now needs no time trigger of its own: it is started
// by hand right after it is saved. One that has no time trigger gets none,
// rather than whatever a new trigger would default to.
bool AddTriggers(const TaskInfo& info, ITask* task) {
  switch (info.trigger_kind) {
    case TaskTrigger::kRunOnceNow:
      // Returning here skips the logon trigger, which does not apply to a task that runs once now.
      return AddTrigger(task, TASK_TIME_TRIGGER_ONCE);
    case TaskTrigger::kDaily:
      if (!AddTrigger(task, TASK_TIME_TRIGGER_DAILY)) return false;
      break;
    case TaskTrigger::kNone:
      break;
  }
  // Reached by daily tasks and by those without a time trigger. The daily trigger, if there is
  // one, has been added first and so precedes the logon trigger.
  return !info.logon_trigger || AddTrigger(task, TASK_EVENT_TRIGGER_AT_LOGON);
}

bool DescribeTask(const TaskInfo& info, const std::wstring& account, ITask* task) {
  // Running only while the user is logged on is what lets a task be registered for a user account
  // without its password, which is passed as null below.
  DWORD flags = TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
  if (info.trigger_kind == TaskTrigger::kRunOnceNow) flags |= TASK_FLAG_DELETE_WHEN_DONE;
  // Zero seconds stands for no limit, which the scheduler expects as INFINITE; otherwise seconds
  // become milliseconds, 3600 giving 3,600,000.
  const DWORD max_run_time =
      info.max_run_time_seconds == 0
          ? INFINITE
          : static_cast<DWORD>(info.max_run_time_seconds) * kMillisecondsPerSecond;
  // An empty account is SYSTEM, which takes no password.
  const wchar_t* task_account = info.system_level ? L"" : account.c_str();
  // The chain stops at the first setting that is refused. Nothing has been written at that point,
  // as the caller saves only after this succeeds.
  return SUCCEEDED(task->SetAccountInformation(task_account, nullptr)) &&
         SUCCEEDED(task->SetApplicationName(info.command_line.GetProgram().value().c_str())) &&
         SUCCEEDED(task->SetComment(info.description.c_str())) &&
         SUCCEEDED(task->SetCreator(account.c_str())) && SUCCEEDED(task->SetFlags(flags)) &&
         SUCCEEDED(task->SetMaxRunTime(max_run_time)) &&
         SUCCEEDED(task->SetParameters(info.command_line.GetArgumentsString().c_str()));
}

// Adds read and execute for authenticated users to the task file's own
// entries, keeping those it has.
bool AllowAuthenticatedUsers(ITask* task) {
  ComPtr<IPersistFile> file;
  base::win::ScopedCoTaskMemString path;
  // The path comes from the work item's own file, so the task has to be saved before this is
  // called.
  if (FAILED(task->QueryInterface(IID_PPV_ARGS(&file))) ||
      FAILED(file->GetCurFile(path.Receive())) || !path.is_valid())
    return false;

  // |old_dacl| points into the memory that |descriptor| owns and is not freed by itself.
  // |descriptor| must live until the new list has been built from it.
  PACL old_dacl = nullptr;
  base::win::ScopedLocalAlloc descriptor;
  if (::GetNamedSecurityInfoW(
          path.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old_dacl,
          nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive())) != ERROR_SUCCESS)
    return false;

  base::win::ScopedLocalAlloc sid;
  if (!::ConvertStringSidToSidW(kAuthenticatedUsersSid, reinterpret_cast<PSID*>(sid.Receive())))
    return false;
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(sid.get());

  base::win::ScopedLocalAlloc new_dacl;
  // Merging into the old list is what preserves the existing entries; passing null in place of
  // |old_dacl| would leave the new entry alone in the list.
  if (::SetEntriesInAclW(1, &access, old_dacl, reinterpret_cast<PACL*>(new_dacl.Receive())) !=
      ERROR_SUCCESS)
    return false;
  return ::SetNamedSecurityInfoW(path.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, static_cast<PACL>(new_dacl.get()),
                                 nullptr) == ERROR_SUCCESS;
}

// The names of all work items, without the extension of their files that
// the enumeration adds; it is finished before any of them is deleted.
std::vector<std::wstring> ListWorkItems(ITaskScheduler* scheduler) {
  std::vector<std::wstring> names;
  ComPtr<IEnumWorkItems> items;
  // A failed enumeration looks like an empty one, so the cleanup then deletes nothing.
  if (FAILED(scheduler->Enum(&items))) return names;
  for (;;) {
    LPWSTR* fetched_names = nullptr;
    ULONG fetched = 0;
    // Names are fetched one at a time; at the end Next returns S_FALSE, which is why the test is
    // for S_OK and not for success in general.
    if (items->Next(1, &fetched_names, &fetched) != S_OK || fetched == 0) break;
    for (ULONG i = 0; i < fetched; ++i) {
      // Each string is a separate allocation, freed by this wrapper; the array that held the
      // pointers is freed after the loop.
      base::win::ScopedCoTaskMemString name(fetched_names[i]);
      std::wstring task_name(name.get());
      // The lower-case copy serves the comparison only, so the name keeps its own case. The array
      // size counts the terminating null, hence the + 1: "Updater.job" goes from 11 characters to
      // 11 - 5 + 1 = 7, "Updater".
      if (base::EndsWith(base::ToLowerASCII(task_name), kWorkItemExtension))
        task_name.resize(task_name.size() - std::size(kWorkItemExtension) + 1);
      names.push_back(std::move(task_name));
    }
    ::CoTaskMemFree(fetched_names);
  }
  return names;
}

}  // namespace

TaskSchedulerV1::TaskSchedulerV1() = default;
TaskSchedulerV1::~TaskSchedulerV1() = default;

bool TaskSchedulerV1::Init() {
  return SUCCEEDED(::CoCreateInstance(kTaskSchedulerV1ClassId, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&scheduler_)));
}

bool TaskSchedulerV1::CreateTask(const TaskInfo& info) {
  std::wstring account;
  // Looked up before the deletion, so that a failure here leaves an existing task as it was.
  if (!GetSamCompatibleUserName(&account)) return false;
  const std::wstring full_name = GetScheduledTaskName(info.name);
  // The result is not checked, because usually there is nothing to delete. If an old task does
  // remain, NewWorkItem refuses the name and creation fails there.
  DeleteWorkItem(scheduler_.Get(), full_name);

  ComPtr<ITask> task;
  if (FAILED(scheduler_->NewWorkItem(full_name.c_str(), kTaskV1ClassId, __uuidof(ITask),
                                     reinterpret_cast<IUnknown**>(task.GetAddressOf()))))
    return false;
  if (!DescribeTask(info, account, task.Get()) || !AddTriggers(info, task.Get()) ||
      !Save(task.Get()))
    return false;
  // This follows Save because it changes the permissions of the saved file. Failing costs only the
  // wider access, so it is logged and the task stays. A task that runs once now is started right
  // here and needs no access for others.
  if (info.system_level && info.trigger_kind != TaskTrigger::kRunOnceNow &&
      !AllowAuthenticatedUsers(task.Get()))
    LOG(WARNING) << "Could not let all users read the task " << full_name;
  if (info.trigger_kind == TaskTrigger::kRunOnceNow) task->Run();
  return true;
}

bool TaskSchedulerV1::IsStale(const std::wstring& full_name) {
  // The name is tested before anything is opened, so other programs' tasks are left alone.
  if (!IsInstallerTaskName(full_name)) return false;
  ComPtr<ITask> task = OpenWorkItem(full_name);
  HRESULT status = S_OK;
  base::win::ScopedCoTaskMemString program;
  // Each condition must hold for the task to count as stale. A task whose status or program cannot
  // be read is kept, and so is a disabled one.
  return task && SUCCEEDED(task->GetStatus(&status)) && !IsDisabled(task.Get(), status) &&
         SUCCEEDED(task->GetApplicationName(program.Receive())) && program.is_valid() &&
         !base::PathExists(base::FilePath(program.get()));
}

void TaskSchedulerV1::DeleteStaleTasks() {
  // The names are already complete and go to the helpers as they are; adding the prefix again
  // would miss the tasks.
  for (const std::wstring& name : ListWorkItems(scheduler_.Get())) {
    if (IsStale(name)) DeleteWorkItem(scheduler_.Get(), name);
  }
}

void TaskSchedulerV1::DeleteTask(const std::wstring& name) {
  DeleteWorkItem(scheduler_.Get(), GetScheduledTaskName(name));
}

void TaskSchedulerV1::SetDailyInterval(const std::wstring& name, int days) {
  ComPtr<ITask> task = OpenWorkItem(GetScheduledTaskName(name));
  WORD count = 0;
  if (!task || FAILED(task->GetTriggerCount(&count))) return;
  for (WORD i = 0; i < count; ++i) {
    ComPtr<ITaskTrigger> trigger;
    TASK_TRIGGER description = {};
    description.cbTriggerSize = sizeof(description);
    // Triggers that cannot be read, or are not daily, are passed over; a logon trigger has no
    // interval to change.
    if (FAILED(task->GetTrigger(i, &trigger)) || FAILED(trigger->GetTrigger(&description)) ||
        description.TriggerType != TASK_TIME_TRIGGER_DAILY)
      continue;
    // An unchanged interval is not saved, which spares rewriting the file.
    if (description.Type.Daily.DaysInterval != days) {
      description.Type.Daily.DaysInterval = static_cast<WORD>(days);
      if (SUCCEEDED(trigger->SetTrigger(&description))) Save(task.Get());
    }
    // The first daily trigger ends the search, whether or not it had to change.
    return;
  }
}

void TaskSchedulerV1::SetEnabled(const std::wstring& name, bool enabled) {
  ComPtr<ITask> task = OpenWorkItem(GetScheduledTaskName(name));
  DWORD flags = 0;
  if (!task || FAILED(task->GetFlags(&flags))) return;
  // SetFlags replaces the whole set, so the current flags are read first and just the one bit is
  // altered: 0x2000 becomes 0x2004 when disabled and 0x2000 again when enabled.
  flags = enabled ? (flags & ~DWORD{TASK_FLAG_DISABLED}) : (flags | TASK_FLAG_DISABLED);
  if (SUCCEEDED(task->SetFlags(flags))) Save(task.Get());
}

// Task Scheduler 1.0 cannot pass arguments to a single run.
bool TaskSchedulerV1::RunTask(const std::wstring& name, const std::vector<std::wstring>&) {
  ComPtr<ITask> task = OpenWorkItem(GetScheduledTaskName(name));
  return task && SUCCEEDED(task->Run());
}

TaskStatus TaskSchedulerV1::GetStatus(const std::wstring& name) {
  ComPtr<ITask> task = OpenWorkItem(GetScheduledTaskName(name));
  // A work item that exists but cannot be opened is reported as not found too, since OpenWorkItem
  // does not tell the reasons apart.
  if (!task) return TaskStatus::kNotFound;
  HRESULT status = S_OK;
  if (FAILED(task->GetStatus(&status))) return TaskStatus::kIndeterminate;
  // This has to precede the table, which would otherwise report a disabled task by the outcome of
  // its last run.
  if (IsDisabled(task.Get(), status)) return TaskStatus::kDisabled;
  for (const StatusMapping& mapping : kStatusMappings) {
    if (mapping.status == status) return mapping.task_status;
  }
  return TaskStatus::kIndeterminate;
}

std::optional<base::FileTime> TaskSchedulerV1::GetLastRunTime(const std::wstring& name) {
  ComPtr<ITask> task = OpenWorkItem(GetScheduledTaskName(name));
  SYSTEMTIME last_run = {};
  // SCHED_S_TASK_HAS_NOT_RUN is a success code too, with no time behind it.
  if (!task || task->GetMostRecentRunTime(&last_run) != S_OK) return std::nullopt;
  return LocalTimeToFileTime(last_run);
}

ComPtr<ITask> TaskSchedulerV1::OpenWorkItem(const std::wstring& full_name) {
  ComPtr<ITask> task;
  if (FAILED(scheduler_->Activate(full_name.c_str(), __uuidof(ITask),
                                  reinterpret_cast<IUnknown**>(task.GetAddressOf()))))
    return nullptr;
  return task;
}

}  // namespace installer
