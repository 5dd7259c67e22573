#include "desktop/windows/installer/service/task_scheduler_v2.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_variant.h"
#include "desktop/windows/installer/service/test_com_object.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {
namespace {

using base::win::ComPtr;
using test::ComObject;
using test::CopyOut;
using test::Make;
using test::Text;

// A stand-in for the Task Scheduler 2.0 service that keeps what it is told:
// the systems the tests run on do not implement the triggers, run levels and
// enumeration that the installer uses.

// What one trigger was given.
struct TriggerRecord {
  TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
  std::wstring id;
  std::wstring start;
  std::wstring end;
  std::wstring delay;
  std::wstring user;
  short days_interval = 0;
};

// ITrigger's own methods, for each of the trigger interfaces.
template <typename Interface>
class TriggerBase : public ComObject<Interface> {
 public:
  explicit TriggerBase(TASK_TRIGGER_TYPE2 type) { record.type = type; }

  HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* type) override {
    *type = record.type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return CopyOut(record.id, id); }
  COM_RECORDS(put_Id, BSTR, record.id)
  COM_NOT_USED(get_Repetition, IRepetitionPattern**)
  COM_NOT_USED(put_Repetition, IRepetitionPattern*)
  COM_NOT_USED(get_ExecutionTimeLimit, BSTR*)
  COM_NOT_USED(put_ExecutionTimeLimit, BSTR)
  COM_NOT_USED(get_StartBoundary, BSTR*)
  COM_RECORDS(put_StartBoundary, BSTR, record.start)
  COM_NOT_USED(get_EndBoundary, BSTR*)
  COM_RECORDS(put_EndBoundary, BSTR, record.end)
  COM_NOT_USED(get_Enabled, VARIANT_BOOL*)
  COM_NOT_USED(put_Enabled, VARIANT_BOOL)

  TriggerRecord record;

 protected:
  bool Answers(REFIID iid) const override {
    return iid == __uuidof(Interface) || iid == __uuidof(ITrigger) || iid == __uuidof(IDispatch);
  }
};

// The boot, registration and logon triggers add a delay.
template <typename Interface>
class DelayTrigger : public TriggerBase<Interface> {
 public:
  using TriggerBase<Interface>::TriggerBase;
  COM_NOT_USED(get_Delay, BSTR*)
  COM_RECORDS(put_Delay, BSTR, this->record.delay)
};

class LogonTrigger : public DelayTrigger<ILogonTrigger> {
 public:
  LogonTrigger() : DelayTrigger(TASK_TRIGGER_LOGON) {}
  COM_NOT_USED(get_UserId, BSTR*)
  COM_RECORDS(put_UserId, BSTR, record.user)
};

class DailyTrigger : public TriggerBase<IDailyTrigger> {
 public:
  DailyTrigger() : TriggerBase(TASK_TRIGGER_DAILY) {}
  HRESULT STDMETHODCALLTYPE get_DaysInterval(short* days) override {
    *days = record.days_interval;
    return S_OK;
  }
  COM_RECORDS(put_DaysInterval, short, record.days_interval)
  COM_NOT_USED(get_RandomDelay, BSTR*)
  COM_NOT_USED(put_RandomDelay, BSTR)
};

class Triggers : public ComObject<ITriggerCollection> {
 public:
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, ITrigger** trigger) override {
    if (index < 1 || index > static_cast<LONG>(items_.size())) return E_INVALIDARG;
    return items_[index - 1].trigger.CopyTo(trigger);
  }
  COM_NOT_USED(get__NewEnum, IUnknown**)
  HRESULT STDMETHODCALLTYPE Create(TASK_TRIGGER_TYPE2 type, ITrigger** trigger) override {
    switch (type) {
      case TASK_TRIGGER_DAILY:
        return Add(Make<DailyTrigger>(), trigger);
      case TASK_TRIGGER_LOGON:
        return Add(Make<LogonTrigger>(), trigger);
      case TASK_TRIGGER_BOOT:
        return Add(Make<DelayTrigger<IBootTrigger>>(type), trigger);
      case TASK_TRIGGER_REGISTRATION:
        return Add(Make<DelayTrigger<IRegistrationTrigger>>(type), trigger);
      default:
        return E_NOTIMPL;
    }
  }
  COM_NOT_USED(Remove, VARIANT)
  COM_NOT_USED(Clear)

  std::vector<TriggerRecord> Records() const {
    std::vector<TriggerRecord> records;
    for (const Item& item : items_) records.push_back(*item.record);
    return records;
  }

 private:
  struct Item {
    ComPtr<ITrigger> trigger;
    const TriggerRecord* record;  // Inside |trigger|.
  };

  template <typename T>
  HRESULT Add(ComPtr<T> created, ITrigger** trigger) {
    ComPtr<ITrigger> as_trigger;
    created.As(&as_trigger);
    items_.push_back({as_trigger, &created->record});
    return as_trigger.CopyTo(trigger);
  }

  std::vector<Item> items_;
};

class ExecAction : public ComObject<IExecAction> {
 public:
  COM_NOT_USED(get_Id, BSTR*)
  COM_NOT_USED(put_Id, BSTR)
  HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override {
    *type = TASK_ACTION_EXEC;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return CopyOut(this->path, path); }
  COM_RECORDS(put_Path, BSTR, this->path)
  COM_NOT_USED(get_Arguments, BSTR*)
  COM_RECORDS(put_Arguments, BSTR, this->arguments)
  COM_NOT_USED(get_WorkingDirectory, BSTR*)
  COM_NOT_USED(put_WorkingDirectory, BSTR)

  std::wstring path;
  std::wstring arguments;

 protected:
  bool Answers(REFIID iid) const override {
    return iid == __uuidof(IExecAction) || iid == __uuidof(IAction) || iid == __uuidof(IDispatch);
  }
};

class Actions : public ComObject<IActionCollection> {
 public:
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, IAction** action) override {
    if (index < 1 || index > static_cast<LONG>(items.size())) return E_INVALIDARG;
    return items[index - 1].CopyTo(action);
  }
  COM_NOT_USED(get__NewEnum, IUnknown**)
  COM_NOT_USED(get_XmlText, BSTR*)
  COM_NOT_USED(put_XmlText, BSTR)
  HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE type, IAction** action) override {
    if (type != TASK_ACTION_EXEC) return E_NOTIMPL;
    items.push_back(Make<ExecAction>());
    return items.back().CopyTo(action);
  }
  COM_NOT_USED(Remove, VARIANT)
  COM_NOT_USED(Clear)
  COM_NOT_USED(get_Context, BSTR*)
  COM_NOT_USED(put_Context, BSTR)

  std::vector<ComPtr<ExecAction>> items;
};

class RegistrationInfo : public ComObject<IRegistrationInfo> {
 public:
  COM_NOT_USED(get_Description, BSTR*)
  COM_RECORDS(put_Description, BSTR, this->description)
  COM_NOT_USED(get_Author, BSTR*)
  COM_RECORDS(put_Author, BSTR, this->author)
  COM_NOT_USED(get_Version, BSTR*)
  COM_NOT_USED(put_Version, BSTR)
  COM_NOT_USED(get_Date, BSTR*)
  COM_NOT_USED(put_Date, BSTR)
  COM_NOT_USED(get_Documentation, BSTR*)
  COM_NOT_USED(put_Documentation, BSTR)
  COM_NOT_USED(get_XmlText, BSTR*)
  COM_NOT_USED(put_XmlText, BSTR)
  COM_NOT_USED(get_URI, BSTR*)
  COM_NOT_USED(put_URI, BSTR)
  COM_NOT_USED(get_SecurityDescriptor, VARIANT*)
  COM_NOT_USED(put_SecurityDescriptor, VARIANT)
  COM_NOT_USED(get_Source, BSTR*)
  COM_NOT_USED(put_Source, BSTR)

  std::wstring description;
  std::wstring author;
};

// Unset flags are left as a new definition has them on Windows.
class Settings : public ComObject<ITaskSettings> {
 public:
  COM_NOT_USED(get_AllowDemandStart, VARIANT_BOOL*)
  COM_NOT_USED(put_AllowDemandStart, VARIANT_BOOL)
  COM_NOT_USED(get_RestartInterval, BSTR*)
  COM_NOT_USED(put_RestartInterval, BSTR)
  COM_NOT_USED(get_RestartCount, INT*)
  COM_NOT_USED(put_RestartCount, INT)
  COM_NOT_USED(get_MultipleInstances, TASK_INSTANCES_POLICY*)
  COM_RECORDS(put_MultipleInstances, TASK_INSTANCES_POLICY, instances)
  COM_NOT_USED(get_StopIfGoingOnBatteries, VARIANT_BOOL*)
  COM_RECORDS(put_StopIfGoingOnBatteries, VARIANT_BOOL, stop_on_batteries)
  COM_NOT_USED(get_DisallowStartIfOnBatteries, VARIANT_BOOL*)
  COM_RECORDS(put_DisallowStartIfOnBatteries, VARIANT_BOOL, disallow_on_batteries)
  COM_NOT_USED(get_AllowHardTerminate, VARIANT_BOOL*)
  COM_NOT_USED(put_AllowHardTerminate, VARIANT_BOOL)
  COM_NOT_USED(get_StartWhenAvailable, VARIANT_BOOL*)
  COM_RECORDS(put_StartWhenAvailable, VARIANT_BOOL, start_when_available)
  COM_NOT_USED(get_XmlText, BSTR*)
  COM_NOT_USED(put_XmlText, BSTR)
  COM_NOT_USED(get_RunOnlyIfNetworkAvailable, VARIANT_BOOL*)
  COM_RECORDS(put_RunOnlyIfNetworkAvailable, VARIANT_BOOL, network_only)
  COM_NOT_USED(get_ExecutionTimeLimit, BSTR*)
  COM_RECORDS(put_ExecutionTimeLimit, BSTR, time_limit)
  COM_NOT_USED(get_Enabled, VARIANT_BOOL*)
  COM_NOT_USED(put_Enabled, VARIANT_BOOL)
  COM_NOT_USED(get_DeleteExpiredTaskAfter, BSTR*)
  COM_RECORDS(put_DeleteExpiredTaskAfter, BSTR, delete_expired_after)
  COM_NOT_USED(get_Priority, INT*)
  COM_NOT_USED(put_Priority, INT)
  COM_NOT_USED(get_Compatibility, TASK_COMPATIBILITY*)
  COM_NOT_USED(put_Compatibility, TASK_COMPATIBILITY)
  COM_NOT_USED(get_Hidden, VARIANT_BOOL*)
  COM_NOT_USED(put_Hidden, VARIANT_BOOL)
  COM_NOT_USED(get_IdleSettings, IIdleSettings**)
  COM_NOT_USED(put_IdleSettings, IIdleSettings*)
  COM_NOT_USED(get_RunOnlyIfIdle, VARIANT_BOOL*)
  COM_NOT_USED(put_RunOnlyIfIdle, VARIANT_BOOL)
  COM_NOT_USED(get_WakeToRun, VARIANT_BOOL*)
  COM_NOT_USED(put_WakeToRun, VARIANT_BOOL)
  COM_NOT_USED(get_NetworkSettings, INetworkSettings**)
  COM_NOT_USED(put_NetworkSettings, INetworkSettings*)

  TASK_INSTANCES_POLICY instances = TASK_INSTANCES_PARALLEL;
  VARIANT_BOOL stop_on_batteries = VARIANT_TRUE;
  VARIANT_BOOL disallow_on_batteries = VARIANT_TRUE;
  VARIANT_BOOL start_when_available = VARIANT_FALSE;
  VARIANT_BOOL network_only = VARIANT_FALSE;
  std::wstring time_limit;
  std::wstring delete_expired_after;
};

class Principal : public ComObject<IPrincipal> {
 public:
  COM_NOT_USED(get_Id, BSTR*)
  COM_NOT_USED(put_Id, BSTR)
  COM_NOT_USED(get_DisplayName, BSTR*)
  COM_NOT_USED(put_DisplayName, BSTR)
  COM_NOT_USED(get_UserId, BSTR*)
  COM_NOT_USED(put_UserId, BSTR)
  COM_NOT_USED(get_LogonType, TASK_LOGON_TYPE*)
  COM_NOT_USED(put_LogonType, TASK_LOGON_TYPE)
  COM_NOT_USED(get_GroupId, BSTR*)
  COM_NOT_USED(put_GroupId, BSTR)
  COM_NOT_USED(get_RunLevel, TASK_RUNLEVEL_TYPE*)
  COM_RECORDS(put_RunLevel, TASK_RUNLEVEL_TYPE, run_level)

  TASK_RUNLEVEL_TYPE run_level = TASK_RUNLEVEL_LUA;
};

class Definition : public ComObject<ITaskDefinition> {
 public:
  HRESULT STDMETHODCALLTYPE get_RegistrationInfo(IRegistrationInfo** info) override {
    return registration->QueryInterface(IID_PPV_ARGS(info));
  }
  COM_NOT_USED(put_RegistrationInfo, IRegistrationInfo*)
  HRESULT STDMETHODCALLTYPE get_Triggers(ITriggerCollection** triggers) override {
    return this->triggers->QueryInterface(IID_PPV_ARGS(triggers));
  }
  COM_NOT_USED(put_Triggers, ITriggerCollection*)
  HRESULT STDMETHODCALLTYPE get_Settings(ITaskSettings** settings) override {
    return this->settings->QueryInterface(IID_PPV_ARGS(settings));
  }
  COM_NOT_USED(put_Settings, ITaskSettings*)
  COM_NOT_USED(get_Data, BSTR*)
  COM_NOT_USED(put_Data, BSTR)
  HRESULT STDMETHODCALLTYPE get_Principal(IPrincipal** principal) override {
    return this->principal->QueryInterface(IID_PPV_ARGS(principal));
  }
  COM_NOT_USED(put_Principal, IPrincipal*)
  HRESULT STDMETHODCALLTYPE get_Actions(IActionCollection** actions) override {
    return this->actions->QueryInterface(IID_PPV_ARGS(actions));
  }
  COM_NOT_USED(put_Actions, IActionCollection*)
  COM_NOT_USED(get_XmlText, BSTR*)
  COM_NOT_USED(put_XmlText, BSTR)

  ComPtr<RegistrationInfo> registration = Make<RegistrationInfo>();
  ComPtr<Triggers> triggers = Make<Triggers>();
  ComPtr<Settings> settings = Make<Settings>();
  ComPtr<Principal> principal = Make<Principal>();
  ComPtr<Actions> actions = Make<Actions>();
};

// One registration call, as the folder received it.
struct Registration {
  std::wstring name;
  LONG flags = 0;
  std::wstring user;
  TASK_LOGON_TYPE logon_type = TASK_LOGON_NONE;
  VARTYPE security_descriptor_type = VT_EMPTY;
  std::wstring security_descriptor;
  ComPtr<Definition> definition;
};

class RegisteredTask : public ComObject<IRegisteredTask> {
 public:
  RegisteredTask(std::wstring name, ComPtr<Definition> definition)
      : name(std::move(name)), definition(std::move(definition)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return CopyOut(this->name, name); }
  COM_NOT_USED(get_Path, BSTR*)
  HRESULT STDMETHODCALLTYPE get_State(TASK_STATE* state) override {
    *state = enabled ? this->state : TASK_STATE_DISABLED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
    *enabled = this->enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override {
    this->enabled = enabled == VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(VARIANT parameters, IRunningTask** running) override {
    *running = nullptr;
    runs.emplace_back();
    if (parameters.vt == (VT_ARRAY | VT_BSTR)) {
      BSTR* items = nullptr;
      ::SafeArrayAccessData(parameters.parray, reinterpret_cast<void**>(&items));
      for (ULONG i = 0; i < parameters.parray->rgsabound[0].cElements; ++i)
        runs.back().push_back(Text(items[i]));
      ::SafeArrayUnaccessData(parameters.parray);
    } else if (parameters.vt != VT_EMPTY) {
      return E_INVALIDARG;
    }
    return S_OK;
  }
  COM_NOT_USED(RunEx, VARIANT, LONG, LONG, BSTR, IRunningTask**)
  COM_NOT_USED(GetInstances, LONG, IRunningTaskCollection**)
  COM_NOT_USED(get_LastRunTime, DATE*)
  COM_NOT_USED(get_LastTaskResult, LONG*)
  COM_NOT_USED(get_NumberOfMissedRuns, LONG*)
  COM_NOT_USED(get_NextRunTime, DATE*)
  HRESULT STDMETHODCALLTYPE get_Definition(ITaskDefinition** definition) override {
    return this->definition->QueryInterface(IID_PPV_ARGS(definition));
  }
  COM_NOT_USED(get_Xml, BSTR*)
  COM_NOT_USED(GetSecurityDescriptor, LONG, BSTR*)
  HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR descriptor, LONG) override {
    security_descriptor = Text(descriptor);
    return S_OK;
  }
  COM_NOT_USED(Stop, LONG)
  COM_NOT_USED(GetRunTimes, const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*, LPSYSTEMTIME*)

  std::wstring name;
  ComPtr<Definition> definition;
  bool enabled = true;
  TASK_STATE state = TASK_STATE_READY;
  std::wstring security_descriptor;
  // The arguments of each run.
  std::vector<std::vector<std::wstring>> runs;
};

class RegisteredTasks : public ComObject<IRegisteredTaskCollection> {
 public:
  explicit RegisteredTasks(std::vector<ComPtr<RegisteredTask>> tasks) : tasks_(std::move(tasks)) {}

  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(tasks_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IRegisteredTask** task) override {
    if (index.vt != VT_I4 || index.lVal < 1 || index.lVal > static_cast<LONG>(tasks_.size()))
      return E_INVALIDARG;
    return tasks_[index.lVal - 1]->QueryInterface(IID_PPV_ARGS(task));
  }
  COM_NOT_USED(get__NewEnum, IUnknown**)

 private:
  std::vector<ComPtr<RegisteredTask>> tasks_;
};

class Folder : public ComObject<ITaskFolder> {
 public:
  COM_NOT_USED(get_Name, BSTR*)
  COM_NOT_USED(get_Path, BSTR*)
  COM_NOT_USED(GetFolder, BSTR, ITaskFolder**)
  COM_NOT_USED(GetFolders, LONG, ITaskFolderCollection**)
  COM_NOT_USED(CreateFolder, BSTR, VARIANT, ITaskFolder**)
  COM_NOT_USED(DeleteFolder, BSTR, LONG)
  HRESULT STDMETHODCALLTYPE GetTask(BSTR name, IRegisteredTask** task) override {
    auto found = tasks.find(Text(name));
    if (found == tasks.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return found->second->QueryInterface(IID_PPV_ARGS(task));
  }
  HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection** collection) override {
    std::vector<ComPtr<RegisteredTask>> all;
    for (const auto& [name, task] : tasks) all.push_back(task);
    return Make<RegisteredTasks>(std::move(all))->QueryInterface(IID_PPV_ARGS(collection));
  }
  HRESULT STDMETHODCALLTYPE DeleteTask(BSTR name, LONG) override {
    deleted.push_back(Text(name));
    return tasks.erase(Text(name)) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  COM_NOT_USED(RegisterTask, BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE, VARIANT,
               IRegisteredTask**)
  HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR name, ITaskDefinition* definition,
                                                   LONG flags, VARIANT user, VARIANT password,
                                                   TASK_LOGON_TYPE logon_type, VARIANT descriptor,
                                                   IRegisteredTask** task) override {
    *task = nullptr;
    // Only definitions this stand-in made can be registered with it.
    ComPtr<Definition> made(static_cast<Definition*>(definition));
    Registration registration{Text(name), flags, L"", logon_type, descriptor.vt, L"", made};
    if (user.vt == VT_BSTR) registration.user = Text(user.bstrVal);
    if (descriptor.vt == VT_BSTR) registration.security_descriptor = Text(descriptor.bstrVal);
    registrations.push_back(registration);
    if (FAILED(register_result)) return register_result;
    ComPtr<RegisteredTask>& registered = tasks[Text(name)];
    registered = Make<RegisteredTask>(Text(name), made);
    return registered->QueryInterface(IID_PPV_ARGS(task));
  }
  COM_NOT_USED(GetSecurityDescriptor, LONG, BSTR*)
  COM_NOT_USED(SetSecurityDescriptor, BSTR, LONG)

  std::map<std::wstring, ComPtr<RegisteredTask>> tasks;
  std::vector<Registration> registrations;
  std::vector<std::wstring> deleted;
  HRESULT register_result = S_OK;
};

class Service : public ComObject<ITaskService> {
 public:
  explicit Service(ComPtr<Folder> root) : root_(std::move(root)) {}

  HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
    if (Text(path) != L"\\") return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    return root_->QueryInterface(IID_PPV_ARGS(folder));
  }
  COM_NOT_USED(GetRunningTasks, LONG, IRunningTaskCollection**)
  HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition** definition) override {
    return Make<Definition>()->QueryInterface(IID_PPV_ARGS(definition));
  }
  HRESULT STDMETHODCALLTYPE Connect(VARIANT server, VARIANT user, VARIANT domain,
                                    VARIANT password) override {
    // Only this machine as the current user is expected.
    const bool all_empty = server.vt == VT_EMPTY && user.vt == VT_EMPTY && domain.vt == VT_EMPTY &&
                           password.vt == VT_EMPTY;
    return all_empty ? S_OK : E_INVALIDARG;
  }
  COM_NOT_USED(get_Connected, VARIANT_BOOL*)
  COM_NOT_USED(get_TargetServer, BSTR*)
  COM_NOT_USED(get_ConnectedUser, BSTR*)
  COM_NOT_USED(get_ConnectedDomain, BSTR*)
  COM_NOT_USED(get_HighestVersion, DWORD*)

 private:
  ComPtr<Folder> root_;
};

constexpr wchar_t kTaskName[] = L"Autoupdate 123";
constexpr wchar_t kFullTaskName[] = L"Tarna scheduled Autoupdate 123";

class ScheduledTaskV2Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(registration_.Succeeded());
    ASSERT_TRUE(GetSamCompatibleUserName(&account_));
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    program_ = temp_dir_.GetPath().Append(L"tarna_updater.exe");
    ASSERT_TRUE(base::WriteFile(program_, "MZ"));
    ASSERT_TRUE(scheduler_.Init());
  }

  TaskInfo MakeInfo(TaskTrigger trigger_kind, bool system_level, bool logon_trigger) {
    base::CommandLine command_line(program_);
    command_line.AppendSwitchASCII("autoupdate", "1");
    TaskInfo info(command_line);
    info.name = kTaskName;
    info.description = L"Keeps Tarna up to date.";
    info.trigger_kind = trigger_kind;
    info.system_level = system_level;
    info.logon_trigger = logon_trigger;
    info.max_run_time_seconds = 3600;
    return info;
  }

  // A task registered in the stand-in's folder directly, running |programs|.
  ComPtr<RegisteredTask> AddTask(const std::wstring& name,
                                 const std::vector<base::FilePath>& programs) {
    ComPtr<Definition> definition = Make<Definition>();
    for (const base::FilePath& program : programs) {
      definition->actions->items.push_back(Make<ExecAction>());
      definition->actions->items.back()->path = program.value();
    }
    ComPtr<RegisteredTask>& task = root_->tasks[name];
    task = Make<RegisteredTask>(name, definition);
    return task;
  }

  RegisteredTask* Registered() {
    auto found = root_->tasks.find(kFullTaskName);
    return found == root_->tasks.end() ? nullptr : found->second.Get();
  }

  base::win::ScopedCOMInitializer com_;
  ComPtr<Folder> root_ = Make<Folder>();
  test::ScopedClassRegistration registration_{
      kTaskServiceClassId, [this]() -> ComPtr<IUnknown> { return Make<Service>(root_); }};
  std::wstring account_;
  base::ScopedTempDir temp_dir_;
  base::FilePath program_;
  TaskSchedulerV2 scheduler_;
};

TEST_F(ScheduledTaskV2Test, DailyTaskForAllUsersRunsAsSystemAtBootAndDailyReadableByUsers) {
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kDaily, true, true)));

  ASSERT_EQ(root_->registrations.size(), 1u);
  const Registration& registration = root_->registrations[0];
  EXPECT_EQ(registration.name, kFullTaskName);
  EXPECT_EQ(registration.flags, TASK_CREATE_OR_UPDATE);
  EXPECT_EQ(registration.user, L"SYSTEM");
  EXPECT_EQ(registration.logon_type, TASK_LOGON_SERVICE_ACCOUNT);
  EXPECT_EQ(registration.security_descriptor_type, VT_BSTR);
  EXPECT_EQ(registration.security_descriptor, L"");

  RegisteredTask* task = Registered();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->security_descriptor, L"D:(A;;GRGX;;;AU)");
  const Definition& definition = *task->definition.Get();
  EXPECT_EQ(definition.registration->author, account_);
  EXPECT_EQ(definition.registration->description, L"Keeps Tarna up to date.");

  const Settings& settings = *definition.settings.Get();
  EXPECT_EQ(settings.time_limit, L"PT3600S");
  EXPECT_EQ(settings.instances, TASK_INSTANCES_IGNORE_NEW);
  EXPECT_EQ(settings.network_only, VARIANT_FALSE);
  EXPECT_EQ(settings.stop_on_batteries, VARIANT_FALSE);
  EXPECT_EQ(settings.disallow_on_batteries, VARIANT_FALSE);
  EXPECT_EQ(settings.start_when_available, VARIANT_TRUE);
  EXPECT_EQ(settings.delete_expired_after, L"");

  std::vector<TriggerRecord> triggers = definition.triggers->Records();
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0].type, TASK_TRIGGER_DAILY);
  EXPECT_EQ(triggers[0].id, L"Daily run");
  EXPECT_EQ(triggers[0].days_interval, 1);
  EXPECT_EQ(triggers[0].start.size(), std::wstring(L"2024-01-31T12:00:00").size());
  EXPECT_EQ(triggers[0].start[10], L'T');
  EXPECT_EQ(triggers[1].type, TASK_TRIGGER_BOOT);
  EXPECT_EQ(triggers[1].id, L"Logon run");
  EXPECT_EQ(triggers[1].start, triggers[0].start);
  EXPECT_EQ(triggers[1].delay, L"PT5M");

  ASSERT_EQ(definition.actions->items.size(), 1u);
  EXPECT_EQ(definition.actions->items[0]->path, program_.value());
  EXPECT_EQ(definition.actions->items[0]->arguments, L"--autoupdate=1");
  // The tests run as an administrator.
  EXPECT_EQ(definition.principal->run_level, TASK_RUNLEVEL_HIGHEST);
}

TEST_F(ScheduledTaskV2Test, UserTaskRunsWithTheUsersTokenAtTheirLogon) {
  TaskInfo info = MakeInfo(TaskTrigger::kNone, false, true);
  info.network_only = true;
  info.max_run_time_seconds = 0;
  ASSERT_TRUE(scheduler_.CreateTask(info));

  ASSERT_EQ(root_->registrations.size(), 1u);
  EXPECT_EQ(root_->registrations[0].user, account_);
  EXPECT_EQ(root_->registrations[0].logon_type, TASK_LOGON_INTERACTIVE_TOKEN);
  RegisteredTask* task = Registered();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->security_descriptor, L"") << "left as the scheduler makes it";
  EXPECT_EQ(task->definition->settings->network_only, VARIANT_TRUE);
  EXPECT_EQ(task->definition->settings->time_limit, L"PT0S");
  std::vector<TriggerRecord> triggers = task->definition->triggers->Records();
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].type, TASK_TRIGGER_LOGON);
  EXPECT_EQ(triggers[0].id, L"Logon run");
  EXPECT_EQ(triggers[0].user, account_);
}

TEST_F(ScheduledTaskV2Test, TaskWithoutTriggersRunsOnlyWhenStarted) {
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kNone, false, false)));
  ASSERT_TRUE(Registered());
  EXPECT_TRUE(Registered()->definition->triggers->Records().empty());
}

TEST_F(ScheduledTaskV2Test, RunOnceTaskStartsAtRegistrationAndIsRemovedAgain) {
  // A logon trigger makes no sense for a task that is gone after its run.
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kRunOnceNow, false, true)));

  ASSERT_EQ(root_->registrations.size(), 1u);
  EXPECT_FALSE(Registered());
  ASSERT_FALSE(root_->deleted.empty());
  EXPECT_EQ(root_->deleted.back(), kFullTaskName);

  const Definition& definition = *root_->registrations[0].definition.Get();
  EXPECT_EQ(definition.settings->delete_expired_after, L"PT0S");
  std::vector<TriggerRecord> triggers = definition.triggers->Records();
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].type, TASK_TRIGGER_REGISTRATION);
  EXPECT_EQ(triggers[0].id, L"Run once");
  EXPECT_FALSE(triggers[0].end.empty());
  EXPECT_TRUE(triggers[0].start.empty());
}

TEST_F(ScheduledTaskV2Test, FailedRegistrationFailsTheTask) {
  root_->register_result = E_ACCESSDENIED;
  EXPECT_FALSE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kDaily, true, true)));
  EXPECT_FALSE(Registered());
}

// The installer's own scheduler keeps to 2.0: when 2.0 refuses the task, no
// weaker 1.0 task takes its place.
TEST_F(ScheduledTaskV2Test, InstallerSchedulerUsesTheNewerSchedulerAlone) {
  std::unique_ptr<TaskScheduler> scheduler = TaskScheduler::Create();
  ASSERT_TRUE(scheduler->Init());
  ASSERT_TRUE(scheduler->CreateTask(MakeInfo(TaskTrigger::kDaily, false, true)));
  EXPECT_TRUE(Registered());

  // Refused by 2.0, the task is not made at all.
  root_->register_result = E_NOTIMPL;
  EXPECT_FALSE(scheduler->CreateTask(MakeInfo(TaskTrigger::kDaily, false, true)));
  EXPECT_FALSE(Registered());
}

TEST_F(ScheduledTaskV2Test, ReplacesAnExistingTaskOfTheSameName) {
  AddTask(kFullTaskName, {program_});
  ComPtr<RegisteredTask> old_task(Registered());
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kDaily, false, false)));
  ASSERT_TRUE(Registered());
  EXPECT_NE(Registered(), old_task.Get());
  EXPECT_EQ(root_->deleted.front(), kFullTaskName);
}

TEST_F(ScheduledTaskV2Test, ChangesRunsAndReportsARegisteredTask) {
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(TaskTrigger::kDaily, false, true)));
  RegisteredTask* task = Registered();
  ASSERT_TRUE(task);

  scheduler_.SetDailyInterval(kTaskName, 3);
  ASSERT_EQ(root_->registrations.size(), 2u);
  EXPECT_EQ(root_->registrations[1].flags, TASK_UPDATE);
  EXPECT_EQ(root_->registrations[1].logon_type, TASK_LOGON_NONE);
  EXPECT_EQ(root_->registrations[1].user, L"");
  task = Registered();
  EXPECT_EQ(task->definition->triggers->Records()[0].days_interval, 3);
  scheduler_.SetDailyInterval(kTaskName, 3);
  EXPECT_EQ(root_->registrations.size(), 2u) << "an unchanged interval is not registered again";

  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kReady);
  task->state = TASK_STATE_RUNNING;
  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kRunning);
  task->state = TASK_STATE_UNKNOWN;
  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kIndeterminate);
  scheduler_.SetEnabled(kTaskName, false);
  EXPECT_FALSE(task->enabled);
  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kDisabled);
  EXPECT_EQ(scheduler_.GetStatus(L"Autoupdate 456"), TaskStatus::kNotFound);

  EXPECT_TRUE(scheduler_.RunTask(kTaskName, {}));
  EXPECT_TRUE(scheduler_.RunTask(kTaskName, {L"--silent", L"with blank"}));
  EXPECT_FALSE(scheduler_.RunTask(L"Autoupdate 456", {}));
  ASSERT_EQ(task->runs.size(), 2u);
  EXPECT_TRUE(task->runs[0].empty());
  EXPECT_EQ(task->runs[1], (std::vector<std::wstring>{L"--silent", L"with blank"}));
}

TEST_F(ScheduledTaskV2Test, DeletesOnlyEnabledInstallerTasksWhoseOneProgramIsGone) {
  const base::FilePath gone = temp_dir_.GetPath().Append(L"gone.exe");
  AddTask(L"Tarna scheduled Autoupdate stale", {gone});
  AddTask(L"TARNA SCHEDULED Autoupdate shouting", {gone});
  AddTask(L"Tarna scheduled Autoupdate disabled", {gone})->enabled = false;
  AddTask(L"Tarna scheduled Autoupdate alive", {program_});
  AddTask(L"Tarna scheduled Autoupdate two actions", {gone, gone});
  AddTask(L"Other vendor updater", {gone});

  scheduler_.DeleteStaleTasks();

  std::vector<std::wstring> left;
  for (const auto& [name, task] : root_->tasks) left.push_back(name);
  EXPECT_EQ(left,
            (std::vector<std::wstring>{L"Other vendor updater", L"Tarna scheduled Autoupdate alive",
                                       L"Tarna scheduled Autoupdate disabled",
                                       L"Tarna scheduled Autoupdate two actions"}));
}

}  // namespace
}  // namespace installer
