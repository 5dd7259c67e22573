#include "desktop/windows/installer/service/task_scheduler_v2.h"

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/win/scoped_variant.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {

namespace {

using base::win::ComPtr;
using base::win::MakeBstr;
using base::win::ScopedBstr;
using base::win::ScopedVariant;

constexpr wchar_t kRootFolder[] = L"\\";
constexpr wchar_t kDailyTriggerId[] = L"Daily run";
constexpr wchar_t kRunOnceTriggerId[] = L"Run once";
constexpr wchar_t kLogonTriggerId[] = L"Logon run";
constexpr wchar_t kSystemAccount[] = L"SYSTEM";
// Read and execute for authenticated users, so that the browser's updater,
// running as any user, can find and start a task for all users.
constexpr wchar_t kSystemTaskSecurityDescriptor[] = L"D:(A;;GRGX;;;AU)";
// A task that runs once is removed as soon as its run is over.
constexpr wchar_t kDeleteAtOnce[] = L"PT0S";
constexpr short kEveryDay = 1;
// The registration trigger of a run-once task fires at registration; the
// end boundary leaves the scheduler this long to start it.
constexpr LONGLONG kRunOnceWindowSeconds = 30;
constexpr LONGLONG kFileTimeTicksPerSecond = 10'000'000;

struct StateMapping {
  TASK_STATE state;
  TaskStatus status;
};

constexpr StateMapping kStateMappings[] = {
    {TASK_STATE_DISABLED, TaskStatus::kDisabled},
    {TASK_STATE_QUEUED, TaskStatus::kReady},
    {TASK_STATE_READY, TaskStatus::kReady},
    {TASK_STATE_RUNNING, TaskStatus::kRunning},
};

// The local time |offset_seconds| from now, as the scheduler's boundaries
// take it.
std::wstring LocalTimeText(LONGLONG offset_seconds) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  FILETIME file_time;
  ::SystemTimeToFileTime(&now, &file_time);
  ULARGE_INTEGER ticks = {{file_time.dwLowDateTime, file_time.dwHighDateTime}};
  ticks.QuadPart += offset_seconds * kFileTimeTicksPerSecond;
  file_time = {ticks.LowPart, ticks.HighPart};
  SYSTEMTIME time;
  ::FileTimeToSystemTime(&file_time, &time);
  return base::StringPrintf(L"%02d-%02d-%02dT%02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
                            time.wHour, time.wMinute, time.wSecond);
}

bool DescribeSettings(const TaskInfo& info, ITaskDefinition* definition) {
  ComPtr<ITaskSettings> settings;
  if (FAILED(definition->get_Settings(&settings))) return false;
  const std::wstring time_limit = base::StringPrintf(L"PT%dS", info.max_run_time_seconds);
  return SUCCEEDED(settings->put_ExecutionTimeLimit(MakeBstr(time_limit).get())) &&
         SUCCEEDED(settings->put_MultipleInstances(TASK_INSTANCES_IGNORE_NEW)) &&
         SUCCEEDED(settings->put_RunOnlyIfNetworkAvailable(info.network_only ? VARIANT_TRUE
                                                                             : VARIANT_FALSE)) &&
         SUCCEEDED(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE)) &&
         SUCCEEDED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)) &&
         SUCCEEDED(settings->put_StartWhenAvailable(VARIANT_TRUE)) &&
         (info.trigger_kind != TaskTrigger::kRunOnceNow ||
          SUCCEEDED(settings->put_DeleteExpiredTaskAfter(MakeBstr(kDeleteAtOnce).get())));
}

// A new trigger of |type| with |id|, as the interface T of that type.
template <typename T>
ComPtr<T> CreateTrigger(ITriggerCollection* triggers, TASK_TRIGGER_TYPE2 type, const wchar_t* id) {
  ComPtr<ITrigger> trigger;
  ComPtr<T> typed;
  if (FAILED(triggers->Create(type, &trigger)) || FAILED(trigger.As(&typed)) ||
      FAILED(typed->put_Id(MakeBstr(id).get())))
    return nullptr;
  return typed;
}

// A logon (or, for a task of all users, boot) trigger waits a while, so that
// the update does not compete with everything else that starts then.
template <typename T>
bool SetStartupDelay(T* trigger, const std::wstring& time) {
  const std::wstring delay =
      base::StringPrintf(L"PT%dM", branding::GetBrandingConfig().GetScheduledAutoupdateDelayMin());
  return SUCCEEDED(trigger->put_StartBoundary(MakeBstr(time).get())) &&
         SUCCEEDED(trigger->put_Delay(MakeBstr(delay).get()));
}

bool AddStartupTrigger(const TaskInfo& info, const std::wstring& account, const std::wstring& time,
                       ITriggerCollection* triggers) {
  if (info.system_level) {
    ComPtr<IBootTrigger> boot =
        CreateTrigger<IBootTrigger>(triggers, TASK_TRIGGER_BOOT, kLogonTriggerId);
    return boot && SetStartupDelay(boot.Get(), time);
  }
  ComPtr<ILogonTrigger> logon =
      CreateTrigger<ILogonTrigger>(triggers, TASK_TRIGGER_LOGON, kLogonTriggerId);
  return logon && SUCCEEDED(logon->put_UserId(MakeBstr(account).get())) &&
         SetStartupDelay(logon.Get(), time);
}

bool AddAction(const TaskInfo& info, ITaskDefinition* definition) {
  ComPtr<IActionCollection> actions;
  ComPtr<IAction> action;
  ComPtr<IExecAction> exec;
  return SUCCEEDED(definition->get_Actions(&actions)) &&
         SUCCEEDED(actions->Create(TASK_ACTION_EXEC, &action)) && SUCCEEDED(action.As(&exec)) &&
         SUCCEEDED(exec->put_Path(MakeBstr(info.command_line.GetProgram().value()).get())) &&
         SUCCEEDED(exec->put_Arguments(MakeBstr(info.command_line.GetArgumentsString()).get()));
}

// An administrator's task runs elevated; anyone else's could not.
bool SetRunLevel(ITaskDefinition* definition) {
  if (!GetSecurityUtils()->IsUserAdmin(false)) return true;
  ComPtr<IPrincipal> principal;
  return SUCCEEDED(definition->get_Principal(&principal)) &&
         SUCCEEDED(principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST));
}

// The one program that |task| runs; empty when it runs anything else or more.
std::wstring GetSingleProgram(IRegisteredTask* task) {
  ComPtr<ITaskDefinition> definition;
  ComPtr<IActionCollection> actions;
  LONG count = 0;
  ComPtr<IAction> action;
  TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
  ComPtr<IExecAction> exec;
  ScopedBstr path;
  if (FAILED(task->get_Definition(&definition)) || FAILED(definition->get_Actions(&actions)) ||
      FAILED(actions->get_Count(&count)) || count != 1 || FAILED(actions->get_Item(1, &action)) ||
      FAILED(action->get_Type(&type)) || type != TASK_ACTION_EXEC || FAILED(action.As(&exec)) ||
      FAILED(exec->get_Path(path.Receive())) || !path.is_valid())
    return std::wstring();
  return path.get();
}

}  // namespace

TaskSchedulerV2::TaskSchedulerV2() = default;
TaskSchedulerV2::~TaskSchedulerV2() = default;

bool TaskSchedulerV2::Init() {
  // Empty arguments: this machine, as the current user.
  ScopedVariant server, user, domain, password;
  return SUCCEEDED(::CoCreateInstance(kTaskServiceClassId, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&service_))) &&
         SUCCEEDED(service_->Connect(server.get(), user.get(), domain.get(), password.get())) &&
         SUCCEEDED(service_->GetFolder(MakeBstr(kRootFolder).get(), &root_folder_));
}

bool TaskSchedulerV2::CreateTask(const TaskInfo& info) {
  std::wstring account;
  if (!GetSamCompatibleUserName(&account)) return false;
  const std::wstring full_name = GetScheduledTaskName(info.name);
  DeleteTask(info.name);

  ComPtr<ITaskDefinition> definition;
  if (FAILED(service_->NewTask(0, &definition)) || !DescribeTask(info, account, definition.Get()))
    return false;
  ComPtr<IRegisteredTask> registered;
  if (!RegisterTask(info, account, definition.Get(), &registered)) return false;

  if (info.system_level) {
    HRESULT result =
        registered->SetSecurityDescriptor(MakeBstr(kSystemTaskSecurityDescriptor).get(), 0);
    if (FAILED(result)) PLOG_WITH_ERROR(ERROR, result) << "Failed setting SDDL";
  }
  // The registration has started the run already; it goes on without the
  // task.
  if (info.trigger_kind == TaskTrigger::kRunOnceNow) DeleteTask(info.name);
  return true;
}

bool TaskSchedulerV2::DescribeTask(const TaskInfo& info, const std::wstring& account,
                                   ITaskDefinition* definition) {
  ComPtr<IRegistrationInfo> registration;
  if (FAILED(definition->get_RegistrationInfo(&registration)) ||
      FAILED(registration->put_Author(MakeBstr(account).get())) ||
      FAILED(registration->put_Description(MakeBstr(info.description).get())) ||
      !DescribeSettings(info, definition))
    return false;
  const bool run_once = info.trigger_kind == TaskTrigger::kRunOnceNow;
  const std::wstring time = LocalTimeText(run_once ? kRunOnceWindowSeconds : 0);
  return AddTriggers(info, account, time, definition) && AddAction(info, definition) &&
         SetRunLevel(definition);
}

bool TaskSchedulerV2::AddTriggers(const TaskInfo& info, const std::wstring& account,
                                  const std::wstring& time, ITaskDefinition* definition) {
  ComPtr<ITriggerCollection> triggers;
  if (FAILED(definition->get_Triggers(&triggers))) return false;
  switch (info.trigger_kind) {
    case TaskTrigger::kRunOnceNow: {
      ComPtr<IRegistrationTrigger> once = CreateTrigger<IRegistrationTrigger>(
          triggers.Get(), TASK_TRIGGER_REGISTRATION, kRunOnceTriggerId);
      return once && SUCCEEDED(once->put_EndBoundary(MakeBstr(time).get()));
    }
    case TaskTrigger::kDaily: {
      ComPtr<IDailyTrigger> daily =
          CreateTrigger<IDailyTrigger>(triggers.Get(), TASK_TRIGGER_DAILY, kDailyTriggerId);
      if (!daily || FAILED(daily->put_StartBoundary(MakeBstr(time).get())) ||
          FAILED(daily->put_DaysInterval(kEveryDay)))
        return false;
      break;
    }
    case TaskTrigger::kNone:
      break;
  }
  return !info.logon_trigger || AddStartupTrigger(info, account, time, triggers.Get());
}

bool TaskSchedulerV2::RegisterTask(const TaskInfo& info, const std::wstring& account,
                                   ITaskDefinition* definition,
                                   ComPtr<IRegisteredTask>* registered) {
  ScopedVariant user(info.system_level ? std::wstring(kSystemAccount) : account);
  ScopedVariant no_password;
  ScopedVariant no_security_descriptor(L"");
  const TASK_LOGON_TYPE logon_type =
      info.system_level ? TASK_LOGON_SERVICE_ACCOUNT : TASK_LOGON_INTERACTIVE_TOKEN;
  HRESULT result = root_folder_->RegisterTaskDefinition(
      MakeBstr(GetScheduledTaskName(info.name)).get(), definition, TASK_CREATE_OR_UPDATE,
      user.get(), no_password.get(), logon_type, no_security_descriptor.get(),
      registered->ReleaseAndGetAddressOf());
  if (FAILED(result)) {
    PLOG_WITH_ERROR(ERROR, result) << "Failed task registration";
    return false;
  }
  return true;
}

bool TaskSchedulerV2::IsStale(IRegisteredTask* task) {
  ScopedBstr name;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  if (FAILED(task->get_Name(name.Receive())) || !name.is_valid() ||
      !IsInstallerTaskName(name.get()) || FAILED(task->get_Enabled(&enabled)) ||
      enabled != VARIANT_TRUE)
    return false;
  const std::wstring program = GetSingleProgram(task);
  return !program.empty() && !base::PathExists(base::FilePath(program));
}

void TaskSchedulerV2::DeleteStaleTasks() {
  ComPtr<IRegisteredTaskCollection> tasks;
  LONG count = 0;
  if (FAILED(root_folder_->GetTasks(0, &tasks)) || FAILED(tasks->get_Count(&count))) return;
  // The collection is walked to its end before anything is deleted from it.
  std::vector<std::wstring> stale;
  for (LONG index = 1; index <= count; ++index) {
    ComPtr<IRegisteredTask> task;
    ScopedBstr name;
    if (SUCCEEDED(tasks->get_Item(ScopedVariant(index).get(), &task)) && IsStale(task.Get()) &&
        SUCCEEDED(task->get_Name(name.Receive())))
      stale.emplace_back(name.get());
  }
  for (const std::wstring& name : stale) root_folder_->DeleteTask(MakeBstr(name).get(), 0);
}

void TaskSchedulerV2::DeleteTask(const std::wstring& name) {
  root_folder_->DeleteTask(MakeBstr(GetScheduledTaskName(name)).get(), 0);
}

void TaskSchedulerV2::SetDailyInterval(const std::wstring& name, int days) {
  ComPtr<IRegisteredTask> task = OpenTask(GetScheduledTaskName(name));
  ComPtr<ITaskDefinition> definition;
  ComPtr<ITriggerCollection> triggers;
  LONG count = 0;
  if (!task || FAILED(task->get_Definition(&definition)) ||
      FAILED(definition->get_Triggers(&triggers)) || FAILED(triggers->get_Count(&count)))
    return;
  for (LONG index = 1; index <= count; ++index) {
    ComPtr<ITrigger> trigger;
    TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
    ComPtr<IDailyTrigger> daily;
    short current = 0;
    if (FAILED(triggers->get_Item(index, &trigger)) || FAILED(trigger->get_Type(&type)) ||
        type != TASK_TRIGGER_DAILY || FAILED(trigger.As(&daily)) ||
        FAILED(daily->get_DaysInterval(&current)))
      continue;
    if (current == days || FAILED(daily->put_DaysInterval(static_cast<short>(days)))) return;
    ScopedVariant no_user, no_password;
    ScopedVariant no_security_descriptor(L"");
    ComPtr<IRegisteredTask> updated;
    root_folder_->RegisterTaskDefinition(
        MakeBstr(GetScheduledTaskName(name)).get(), definition.Get(), TASK_UPDATE, no_user.get(),
        no_password.get(), TASK_LOGON_NONE, no_security_descriptor.get(), &updated);
    return;
  }
}

void TaskSchedulerV2::SetEnabled(const std::wstring& name, bool enabled) {
  ComPtr<IRegisteredTask> task = OpenTask(GetScheduledTaskName(name));
  if (task) task->put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
}

bool TaskSchedulerV2::RunTask(const std::wstring& name,
                              const std::vector<std::wstring>& arguments) {
  ComPtr<IRegisteredTask> task = OpenTask(GetScheduledTaskName(name));
  if (!task) return false;
  // No arguments are passed as an empty variant, not as an empty array.
  std::optional<ScopedVariant> parameters;
  if (arguments.empty()) {
    parameters.emplace();
  } else {
    base::win::ScopedSafeArray array(
        ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(arguments.size())));
    if (!array) return false;
    for (LONG i = 0; i < static_cast<LONG>(arguments.size()); ++i) {
      // SafeArrayPutElement stores a copy of the string.
      if (FAILED(::SafeArrayPutElement(array.get(), &i, MakeBstr(arguments[i]).get())))
        return false;
    }
    parameters.emplace(std::move(array), VT_BSTR);
  }
  ComPtr<IRunningTask> running;
  return SUCCEEDED(task->Run(parameters->get(), &running));
}

TaskStatus TaskSchedulerV2::GetStatus(const std::wstring& name) {
  ComPtr<IRegisteredTask> task = OpenTask(GetScheduledTaskName(name));
  if (!task) return TaskStatus::kNotFound;
  TASK_STATE state = TASK_STATE_UNKNOWN;
  if (FAILED(task->get_State(&state))) return TaskStatus::kIndeterminate;
  for (const StateMapping& mapping : kStateMappings) {
    if (mapping.state == state) return mapping.status;
  }
  return TaskStatus::kIndeterminate;
}

std::optional<base::FileTime> TaskSchedulerV2::GetLastRunTime(const std::wstring& name) {
  ComPtr<IRegisteredTask> task = OpenTask(GetScheduledTaskName(name));
  DATE last_run = 0;
  SYSTEMTIME local_time;
  // SCHED_S_TASK_HAS_NOT_RUN is a success code too, with no time behind it.
  if (!task || task->get_LastRunTime(&last_run) != S_OK ||
      !::VariantTimeToSystemTime(last_run, &local_time))
    return std::nullopt;
  return LocalTimeToFileTime(local_time);
}

ComPtr<IRegisteredTask> TaskSchedulerV2::OpenTask(const std::wstring& full_name) {
  ComPtr<IRegisteredTask> task;
  if (FAILED(root_folder_->GetTask(MakeBstr(full_name).get(), &task))) return nullptr;
  return task;
}

}  // namespace installer
