/*
 * Tests the 1.0 scheduler by making real work items and inspecting them over a second connection
 * to the system's scheduler. The fixture provides a temporary program file and a task description
 * that points to it, and records the full name of each task so that TearDown can remove it. Tests
 * change tasks through |scheduler_| and then open them afresh, so they see what was saved and not
 * what an object still held in memory.
 */
#include "desktop/windows/installer/service/task_scheduler_v1.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"

namespace installer {
namespace {

using base::win::ComPtr;

constexpr wchar_t kTaskName[] = L"Autoupdate 123";

TEST(ScheduledTaskNameTest, CarriesTheProductPrefix) {
  EXPECT_EQ(GetScheduledTaskName(kTaskName), L"Tarna scheduled Autoupdate 123");
  // The prefix matches without regard to ASCII case.
  EXPECT_TRUE(IsInstallerTaskName(L"TARNA SCHEDULED Autoupdate 9"));
  // The product's name alone is not enough; " scheduled " has to follow it.
  EXPECT_FALSE(IsInstallerTaskName(L"Tarna Autoupdate 123"));
}

// Runs against the system's own Task Scheduler 1.0, reading every task back
// through its interfaces rather than through the code under test.
class ScheduledTaskV1Test : public testing::Test {
 protected:
  void SetUp() override {
    // COM must be ready before Init and CoCreateInstance below; the assertions stop the set-up at
    // the first step that fails.
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    program_ = temp_dir_.GetPath().Append(L"tarna_updater.exe");
    // The file only has to exist, as the stale check asks for nothing more; it is not meant to be
    // run.
    ASSERT_TRUE(base::WriteFile(program_, "MZ"));
    ASSERT_TRUE(scheduler_.Init());
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(kTaskSchedulerV1ClassId, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_PPV_ARGS(&system_))));
  }

  void TearDown() override {
    // Runs after a failed assertion as well, so no task outlives its test. Names already deleted
    // just give an error that is ignored. If SetUp failed, |created_| is empty and |system_|,
    // which may be null, is not used.
    for (const std::wstring& name : created_) system_->Delete(name.c_str());
  }

  TaskInfo MakeInfo(const std::wstring& name) {
    base::CommandLine command_line(program_);
    command_line.AppendSwitchASCII("autoupdate", "1");
    // The blank makes the argument need quotes, which the first test looks for in the saved
    // parameters.
    command_line.AppendArg(L"with blank");
    TaskInfo info(command_line);
    info.name = name;
    info.description = L"Keeps Tarna up to date.";
    info.trigger_kind = TaskTrigger::kDaily;
    info.logon_trigger = true;
    info.max_run_time_seconds = 3600;
    // Recorded before the task exists, so that one created only in part is removed too. Making the
    // same name twice records it twice, which does no harm.
    created_.push_back(GetScheduledTaskName(name));
    return info;
  }

  ComPtr<ITask> Open(const std::wstring& full_name) {
    ComPtr<ITask> task;
    // The result is left unchecked: when the task cannot be opened the pointer stays null, and
    // callers test for that.
    system_->Activate(full_name.c_str(), __uuidof(ITask),
                      reinterpret_cast<IUnknown**>(task.GetAddressOf()));
    return task;
  }

  static void SaveWithProgram(ITask* task, const base::FilePath& program) {
    // The ASSERT macros return from the function they are in, which is why this helper returns
    // void. A failure ends the helper but not the test that called it.
    ASSERT_TRUE(task);
    ASSERT_TRUE(SUCCEEDED(task->SetApplicationName(program.value().c_str())));
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(task->QueryInterface(IID_PPV_ARGS(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Save(nullptr, TRUE)));
  }

  std::vector<TASK_TRIGGER> Triggers(ITask* task) {
    std::vector<TASK_TRIGGER> triggers;
    WORD count = 0;
    // EXPECT is used here because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(SUCCEEDED(task->GetTriggerCount(&count)));
    for (WORD i = 0; i < count; ++i) {
      ComPtr<ITaskTrigger> trigger;
      TASK_TRIGGER description = {};
      description.cbTriggerSize = sizeof(description);
      EXPECT_TRUE(SUCCEEDED(task->GetTrigger(i, &trigger)));
      EXPECT_TRUE(SUCCEEDED(trigger->GetTrigger(&description)));
      triggers.push_back(description);
    }
    return triggers;
  }

  // Declared first and so destroyed last: the interface pointers below must be released before COM
  // is shut down.
  base::win::ScopedCOMInitializer com_;
  base::ScopedTempDir temp_dir_;
  base::FilePath program_;
  TaskSchedulerV1 scheduler_;
  ComPtr<ITaskScheduler> system_;
  std::vector<std::wstring> created_;
};

TEST_F(ScheduledTaskV1Test, CreatesReadsBackAndDeletesTheAutoupdateTask) {
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(kTaskName)));

  ComPtr<ITask> task = Open(L"Tarna scheduled Autoupdate 123");
  ASSERT_TRUE(task);
  base::win::ScopedCoTaskMemString program, parameters, comment;
  ASSERT_TRUE(SUCCEEDED(task->GetApplicationName(program.Receive())));
  ASSERT_TRUE(SUCCEEDED(task->GetParameters(parameters.Receive())));
  ASSERT_TRUE(SUCCEEDED(task->GetComment(comment.Receive())));
  EXPECT_EQ(std::wstring(program.get()), program_.value());
  // The switch and the argument are saved as one string, apart from the program, with quotes
  // around the argument that contains a blank.
  EXPECT_EQ(std::wstring(parameters.get()), L"--autoupdate=1 \"with blank\"");
  EXPECT_EQ(std::wstring(comment.get()), L"Keeps Tarna up to date.");
  DWORD max_run_time = 0;
  ASSERT_TRUE(SUCCEEDED(task->GetMaxRunTime(&max_run_time)));
  // The 3600 seconds of MakeInfo, saved as milliseconds.
  EXPECT_EQ(max_run_time, 3600u * 1000u);

  std::vector<TASK_TRIGGER> triggers = Triggers(task.Get());
  ASSERT_EQ(triggers.size(), 2u);
  // The order is the one in which AddTriggers adds them, the daily trigger before the logon
  // trigger.
  EXPECT_EQ(triggers[0].TriggerType, TASK_TIME_TRIGGER_DAILY);
  EXPECT_EQ(triggers[0].Type.Daily.DaysInterval, 1);
  EXPECT_EQ(triggers[1].TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  EXPECT_EQ(triggers[0].wBeginYear, today.wYear);
  EXPECT_EQ(triggers[0].wBeginDay, today.wDay);

  // Creating it again replaces it rather than failing on the existing name.
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(kTaskName)));
  EXPECT_NE(scheduler_.GetStatus(kTaskName), TaskStatus::kNotFound);

  scheduler_.DeleteTask(kTaskName);
  // Checked over the separate connection first, then through the code under test, which must
  // report the missing task without failing.
  EXPECT_FALSE(Open(L"Tarna scheduled Autoupdate 123"));
  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kNotFound);
  EXPECT_FALSE(scheduler_.GetLastRunTime(kTaskName));
  scheduler_.DeleteTask(kTaskName);  // Not there any more: ignored.
}

TEST_F(ScheduledTaskV1Test, ChangesEnabledStateAndIntervalOfASavedTask) {
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(kTaskName)));

  scheduler_.SetEnabled(kTaskName, false);
  EXPECT_EQ(scheduler_.GetStatus(kTaskName), TaskStatus::kDisabled);
  scheduler_.SetEnabled(kTaskName, true);
  // Whether the task is ready or something else is up to the system, so the test only rules out
  // the disabled state.
  EXPECT_NE(scheduler_.GetStatus(kTaskName), TaskStatus::kDisabled);
  DWORD flags = 0;
  // Opening the task again reads the saved flags, which shows that SetEnabled wrote its change
  // back.
  ASSERT_TRUE(SUCCEEDED(Open(GetScheduledTaskName(kTaskName))->GetFlags(&flags)));
  EXPECT_EQ(flags & TASK_FLAG_DISABLED, 0u);
  EXPECT_NE(flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON, 0u) << "other flags are kept";

  scheduler_.SetDailyInterval(kTaskName, 3);
  std::vector<TASK_TRIGGER> triggers = Triggers(Open(GetScheduledTaskName(kTaskName)).Get());
  ASSERT_FALSE(triggers.empty());
  // The daily trigger is the first one; its interval was 1 when the task was created.
  EXPECT_EQ(triggers[0].Type.Daily.DaysInterval, 3);
}

TEST_F(ScheduledTaskV1Test, DeletesOnlyEnabledInstallerTasksWhoseProgramIsGone) {
  // All three tasks start out with |program_| as their program. One stays that way, one is
  // disabled, and one is pointed to another file further down.
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(L"Autoupdate stale")));
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(L"Autoupdate disabled")));
  scheduler_.SetEnabled(L"Autoupdate disabled", false);
  ASSERT_TRUE(scheduler_.CreateTask(MakeInfo(L"Autoupdate alive")));

  // A task of another program with the same missing program is not ours.
  const std::wstring foreign = L"Other vendor updater";
  // This name does not come from MakeInfo, so it has to be recorded by hand for TearDown.
  created_.push_back(foreign);
  ComPtr<ITask> other;
  ASSERT_TRUE(SUCCEEDED(system_->NewWorkItem(foreign.c_str(), kTaskV1ClassId, __uuidof(ITask),
                                             reinterpret_cast<IUnknown**>(other.GetAddressOf()))));
  SaveWithProgram(other.Get(), program_);

  // The program of "alive" is another file, which stays.
  const base::FilePath survivor = temp_dir_.GetPath().Append(L"other.exe");
  ASSERT_TRUE(base::WriteFile(survivor, "MZ"));
  SaveWithProgram(Open(GetScheduledTaskName(L"Autoupdate alive")).Get(), survivor);

  // From here on the program of the stale, the disabled and the foreign task is missing; only the
  // first of them meets every condition for deletion.
  ASSERT_TRUE(base::DeleteFile(program_));
  scheduler_.DeleteStaleTasks();

  EXPECT_EQ(scheduler_.GetStatus(L"Autoupdate stale"), TaskStatus::kNotFound);
  // Being reported as disabled also proves that the task is still there.
  EXPECT_EQ(scheduler_.GetStatus(L"Autoupdate disabled"), TaskStatus::kDisabled);
  EXPECT_NE(scheduler_.GetStatus(L"Autoupdate alive"), TaskStatus::kNotFound);
  EXPECT_TRUE(Open(foreign));
}

}  // namespace
}  // namespace installer
