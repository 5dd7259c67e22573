/*
 * Checks the step scheduler on a mock clock, then the step lists that BuildStepList puts together
 * for the different operations. In the first half, scripted steps answer with chosen statuses and
 * note when they ran, while a delegate turns the scheduler's callbacks into strings, so a test
 * compares one list to check order and arguments together. Time moves only when a test advances
 * the runner, which makes retry times exact. In the second half nothing runs: list files are
 * written to a temporary package folder, and the names of the scheduled steps are compared.
 */
#include "desktop/windows/installer/steps/installer_step_scheduler_impl.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test/test_mock_time_task_runner.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

using Status = StepResult::Status;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Answers each attempt with the next scripted status (the last one repeats)
// and notes the mock time of every attempt.
class ScriptedStep : public InstallerStep {
 public:
  ScriptedStep(InstallerStepContext* context, std::string name, std::vector<Status> script,
               const base::TestMockTimeTaskRunner* clock)
      : InstallerStep(context, std::move(name)), script_(std::move(script)), clock_(clock) {}

  // Attempts count from 0 and pick the script entry of the same index, held at the last one: with
  // two statuses, attempt 0 gets the first, and attempts 1 to 5 all get the second. The script
  // needs at least one entry, since there is no last one to fall back on otherwise. Code, path and
  // message are filled in whatever the status, even for success.
  void Run(StepResult* result, int attempt) override {
    attempts.push_back(clock_->NowTicks());
    const Status status = script_[std::min<size_t>(attempt, script_.size() - 1)];
    *result =
        StepResult(status, kResultFileCopyFailed, L"C:\\x\\" + base_name(), name() + " failed");
  }

  std::vector<base::TimeTicks> attempts;

 private:
  // Widens character by character, which suits the one-letter ASCII names used here: step "a"
  // reports the path C:\x\a.
  std::wstring base_name() const { return std::wstring(name().begin(), name().end()); }

  const std::vector<Status> script_;
  // Not owned. The fixture's runner has to outlive the step.
  const base::TestMockTimeTaskRunner* clock_;
};

// The two numbers in a "finish" entry differ in base: the attempt counts from 0 and the steps done
// from 1, so "finish a 5 1" means that the sixth attempt of a ended the first step.
class RecordingDelegate : public InstallerStepSchedulerDelegate {
 public:
  void OnStepStarting(std::string_view name) override {
    events.push_back("start " + std::string(name));
  }
  void OnStepFinished(std::string_view name, int attempt, int steps_done) override {
    events.push_back("finish " + std::string(name) + " " + std::to_string(attempt) + " " +
                     std::to_string(steps_done));
  }
  void OnAllStepsDone(bool success) override {
    events.push_back(success ? "done ok" : "done failed");
  }

  std::vector<std::string> events;
};

class InstallerStepSchedulerTest : public testing::Test {
 protected:
  // The error that the tests read back is kept per thread, so each test gets a new one and leaves
  // none to the next.
  void SetUp() override { InstallerError::CreateForCurrentThread(); }
  void TearDown() override { InstallerError::DestroyForCurrentThread(); }

  // Schedules steps that follow |scripts| (one per step, named a, b, c...).
  void Schedule(const std::vector<std::vector<Status>>& scripts) {
    // The builder holds its own copy of the scripts, so it does not depend on the caller's
    // temporary list.
    scheduler_ = std::make_unique<InstallerStepSchedulerImpl>(
        [this, scripts](InstallerStepContext* context, std::wstring*, StepList* steps) {
          char name = 'a';
          for (const auto& script : scripts) {
            auto step = std::make_unique<ScriptedStep>(context, std::string(1, name++), script,
                                                       runner_.get());
            // The plain pointer has to be taken before the move on the next line empties the
            // unique_ptr.
            steps_.push_back(step.get());
            steps->push_back(std::move(step));
          }
          return true;
        });
    context_.settings.operation = InstallOperation::kInstall;
    int total = 0;
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(scheduler_->ScheduleSteps(&context_, &uninstall_key_, &total));
    // The total is one more than the number of steps: two scripts give 3.
    EXPECT_EQ(total, static_cast<int>(scripts.size()) + 1);
  }

  void Start() { scheduler_->Start(runner_, &delegate_); }

  std::shared_ptr<base::TestMockTimeTaskRunner> runner_ =
      std::make_shared<base::TestMockTimeTaskRunner>();
  FakeStepContext context_;
  std::wstring uninstall_key_;
  RecordingDelegate delegate_;
  // Points into the scheduler's steps and is never cleared, so a second Schedule() in one test
  // appends. The earlier entries then belong to the replaced scheduler and must not be read.
  std::vector<ScriptedStep*> steps_;
  // Declared last so that it is destroyed first, while the context, runner and delegate it was
  // given pointers to still exist.
  std::unique_ptr<InstallerStepSchedulerImpl> scheduler_;
};

TEST_F(InstallerStepSchedulerTest, RunsStepsInOrderOncePerStep) {
  Schedule({{Status::kStepSucceeded}, {Status::kStepSucceeded}});
  Start();
  runner_->RunUntilIdle();
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"start a", "finish a 0 1", "start b",
                                                        "finish b 0 2", "done ok"}));
}

// The attempts fall at 0, 1, 2, 3, 4 and 5 seconds, so giving up takes five seconds of mock time.
TEST_F(InstallerStepSchedulerTest, RetryThenFailRunsSixTimesASecondApartThenFails) {
  Schedule({{Status::kStepRetryThenFail}, {Status::kStepSucceeded}});
  const base::TimeTicks start = runner_->NowTicks();
  Start();
  // One millisecond short of the sixth attempt: those at 0, 1000, 2000, 3000 and 4000 ms have run,
  // and the one at 5000 ms is still pending.
  runner_->FastForwardBy(milliseconds(4999));
  EXPECT_EQ(steps_[0]->attempts.size(), 5u);
  // Retries are silent: the delegate hears of the start once, not once per attempt.
  EXPECT_EQ(delegate_.events, std::vector<std::string>{"start a"});
  runner_->FastForwardUntilNoTasksRemain();

  ASSERT_EQ(steps_[0]->attempts.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(steps_[0]->attempts[i] - start, seconds(i));
  EXPECT_TRUE(steps_[1]->attempts.empty());
  // A step that fails the run gets no "finish" entry; the failed end of the run is all that is
  // reported.
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"start a", "done failed"}));
  InstallerResult code;
  std::string message;
  std::wstring path;
  // The last result's code, message and path must arrive in the thread's error, where code outside
  // the scheduler can read them.
  GetInstallerError(&code, &message, &path);
  EXPECT_EQ(code, kResultFileCopyFailed);
  EXPECT_EQ(message, "a failed");
  EXPECT_EQ(path, L"C:\\x\\a");
}

// Step a succeeds on its sixth and last attempt, while b uses up all six and is skipped. The
// delegate cannot tell these apart: both finish with attempt 5 and both count as done.
TEST_F(InstallerStepSchedulerTest, RetryThenSkipGoesOnAfterTheLastAttempt) {
  Schedule({{Status::kStepRetryThenSkip, Status::kStepRetryThenSkip, Status::kStepRetryThenSkip,
             Status::kStepRetryThenSkip, Status::kStepRetryThenSkip, Status::kStepSucceeded},
            {Status::kStepRetryThenSkip},
            {Status::kStepSucceeded}});
  Start();
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(steps_[0]->attempts.size(), 6u);
  EXPECT_EQ(steps_[1]->attempts.size(), 6u);
  EXPECT_EQ(delegate_.events,
            (std::vector<std::string>{"start a", "finish a 5 1", "start b", "finish b 5 2",
                                      "start c", "finish c 0 3", "done ok"}));
  // The skipped step's results carried kResultFileCopyFailed, but a skip must not leave that
  // behind as the outcome of the run.
  EXPECT_EQ(GetInstallerErrorCode(), kResultSuccess);
}

TEST_F(InstallerStepSchedulerTest, FailureIsNotRetriedAndStopsTheRun) {
  Schedule({{Status::kStepFailed}, {Status::kStepSucceeded}});
  Start();
  // Runs every task left, so a wrongly scheduled retry would show up as a second attempt.
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(steps_[0]->attempts.size(), 1u);
  EXPECT_TRUE(steps_[1]->attempts.empty());
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"start a", "done failed"}));
}

TEST_F(InstallerStepSchedulerTest, CancelStopsPendingRetriesAndLaterSteps) {
  Schedule({{Status::kStepRetryThenFail}, {Status::kStepSucceeded}});
  Start();
  // Attempts have run at 0 and 1000 ms, and the third waits for 2000 ms when the run is cancelled.
  runner_->FastForwardBy(milliseconds(1500));
  scheduler_->Cancel();
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(steps_[0]->attempts.size(), 2u);
  EXPECT_TRUE(steps_[1]->attempts.empty());
  // Cancelling is silent too: neither "finish" nor "done" follows.
  EXPECT_EQ(delegate_.events, std::vector<std::string>{"start a"});

  // A scheduler destroyed with a retry pending leaves a harmless task.
  Schedule({{Status::kStepRetryThenFail}});
  Start();
  runner_->RunUntilIdle();
  scheduler_.reset();
  // The retry comes due here, after its scheduler is gone. There is no value to compare; the task
  // just has to run without touching the destroyed object.
  runner_->FastForwardUntilNoTasksRemain();
}

// The product's lists, from a package folder on disk.
class StepListTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallerError::CreateForCurrentThread();
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    context_.package_folder = temp_.GetPath().Append(L"package");
    context_.install_folder = temp_.GetPath().Append(L"Tarna");
    context_.version_folder = context_.install_folder.Append(L"2.0");
    // Only the package folder is made on disk. The installation and version folders stay mere
    // paths, since the steps are listed and not run.
    ASSERT_TRUE(base::CreateDirectory(context_.package_folder));
  }
  void TearDown() override { InstallerError::DestroyForCurrentThread(); }

  // Writes the bytes as given, so each test chooses its own line endings and blank lines. Existing
  // lists are replaced, which lets a loop call this repeatedly.
  void WriteLists(std::string_view files, std::string_view root_files) {
    ASSERT_TRUE(base::WriteFile(context_.package_folder.Append(kFilesListFileName), files));
    ASSERT_TRUE(
        base::WriteFile(context_.package_folder.Append(kRootFilesListFileName), root_files));
  }

  // Wraps the real list builder to note the names it produced. They are collected only after a
  // successful build, so a failed one returns exactly "<failed>", while an empty result means that
  // scheduling succeeded with no steps.
  std::vector<std::string> ScheduledNames(InstallOperation operation, int* total) {
    context_.settings.operation = operation;
    std::vector<std::string> names;
    InstallerStepSchedulerImpl scheduler(
        [&names](InstallerStepContext* context, std::wstring* key, StepList* steps) {
          if (!BuildStepList(context, key, steps)) return false;
          for (const auto& step : *steps) names.push_back(step->name());
          return true;
        });
    std::wstring key;
    if (!scheduler.ScheduleSteps(&context_, &key, total)) names.push_back("<failed>");
    return names;
  }

  base::ScopedTempDir temp_;
  FakeStepContext context_;
};

// The lists mix CRLF, LF and an empty line, and none of these may leave a trace in a step name.
// Files of the normal list come before those of the root list.
TEST_F(StepListTest, InstallAndUpgradeListsInOrder) {
  WriteLists("tarna.dll\r\nlocales\\de.pak\r\n\r\n", "tarna.exe\n");
  int total = 0;
  EXPECT_EQ(
      ScheduledNames(InstallOperation::kInstall, &total),
      (std::vector<std::string>{
          "verify_downloadable_resources", "verify_package_contents", "copy_file:tarna.dll",
          "copy_file:locales\\de.pak", "copy_file:tarna.exe", "copy_file:starter.exe",
          "install_tracking_data", "copy_file:pref_default_overrides", "install_helper",
          "setup_registry", "install_shortcuts", "write_installer_prefs", "install_components",
          "write_installation_status", "setup_file_and_protocol_handlers", "finalize"}));
  // Sixteen steps and the extra one.
  EXPECT_EQ(total, 17);

  // The installer now runs from the version folder with its files already unpacked there. So
  // tarna.dll gets no copy step, and tarna.exe is moved instead of copied. remove_old_root_files
  // has to come before move_file: the old status may list the same name, and the new file would be
  // deleted in its place.
  context_.running_from_version_folder = true;
  context_.direct_unpacking = true;
  context_.settings.inside_package = true;
  context_.version_folder = context_.package_folder;
  EXPECT_EQ(ScheduledNames(InstallOperation::kUpgrade, &total),
            (std::vector<std::string>{"verify_downloadable_resources",
                                      "verify_package_contents",
                                      "remove_old_files",
                                      "delete_file_step",
                                      "delete_file_step",
                                      "remove_old_root_files",
                                      "move_file",
                                      "copy_file:starter.exe",
                                      "install_tracking_data",
                                      "copy_file:pref_default_overrides",
                                      "install_helper",
                                      "clean_registry",
                                      "setup_registry",
                                      "update_shortcuts",
                                      "write_installer_prefs",
                                      "move_old_status",
                                      "install_components",
                                      "write_installation_status",
                                      "setup_file_and_protocol_handlers",
                                      "finalize"}));
}

// No list files are written here, so these operations must be scheduled without reading any.
TEST_F(StepListTest, OperationsWithoutPackageLists) {
  // An unlikely start value, to show below that registering protocol handlers leaves the total
  // untouched.
  int total = -7;
  EXPECT_EQ(ScheduledNames(InstallOperation::kRegisterProtocolHandlers, &total),
            (std::vector<std::string>{"register_protocol_handlers", "write_installer_prefs"}));
  EXPECT_EQ(total, -7);
  EXPECT_EQ(
      ScheduledNames(InstallOperation::kUninstall, &total),
      (std::vector<std::string>{"clean_registry", "remove_shortcuts", "uninstall_finalize",
                                "remove_old_files", "uninstall_components", "uninstall_cleanup"}));
  EXPECT_EQ(total, 7);
  // No operation is not an error: the list is empty, "<failed>" is absent, and the total is just
  // the extra one.
  EXPECT_TRUE(ScheduledNames(InstallOperation::kNone, &total).empty());
  EXPECT_EQ(total, 1);
}

TEST_F(StepListTest, RepairCopiesTheResourcesThatWereFetched) {
  // The installed version folder keeps no list of its own.
  ASSERT_TRUE(base::WriteFile(context_.package_folder.Append(kFilesListFileName), "res.pak\r\n"));
  int total = 0;
  EXPECT_EQ(
      ScheduledNames(InstallOperation::kFixDownloadableResources, &total),
      (std::vector<std::string>{"verify_downloadable_resources", "copy_file:res.pak",
                                "update_installation_status", "remove_minimal_install_file"}));
}

// One bad entry rejects the whole list, even after a good one. The cases are a list with only
// blank lines, a path that climbs out with "..", an absolute path, a name with a stream after a
// colon, and a "." component. A null message means that only the code is compared.
TEST_F(StepListTest, UnusableListsFailScheduling) {
  struct Case {
    const char* files;
    const char* root_files;
    InstallerResult code;
    const char* message;
  } const kCases[] = {
      {"\r\n\n", "", kResultFailed,
       "No files in normal files list\nCannot read standard files list\n"
       "Cannot schedule install steps"},
      {"a.dll\n..\\..\\evil.dll\n", "", kResultCorruptedPayload, nullptr},
      {"a.dll\n", "C:\\Windows\\evil.exe\n", kResultCorruptedPayload, nullptr},
      {"a.dll\n", "tarna.exe:stream\n", kResultCorruptedPayload, nullptr},
      {"a.dll\nsub\\.\n", "", kResultCorruptedPayload, nullptr},
  };
  for (const Case& c : kCases) {
    // Clears the error of the previous case, which could otherwise satisfy this one's check.
    SetInstallerError(kResultSuccess, "");
    WriteLists(c.files, c.root_files);
    int total = 0;
    EXPECT_EQ(ScheduledNames(InstallOperation::kInstall, &total),
              std::vector<std::string>{"<failed>"})
        << c.files << c.root_files;
    EXPECT_EQ(GetInstallerErrorCode(), c.code) << c.files << c.root_files;
    if (c.message) {
      InstallerResult code;
      std::string message;
      std::wstring path;
      GetInstallerError(&code, &message, &path);
      EXPECT_EQ(message, c.message);
    }
  }
  // An empty root files list is fine.
  WriteLists("a.dll\n", "");
  int total = 0;
  // The install list above had 16 steps with two normal files and one root file. One normal file
  // and no root file make 14.
  EXPECT_EQ(ScheduledNames(InstallOperation::kInstall, &total).size(), 14u);
}

// The repair operation overrides the flag: even with true it does not count as direct unpacking.
TEST(DirectUnpackingTest, RepairRunsHaveNoArchive) {
  EXPECT_TRUE(IsDirectUnpackingRun(InstallOperation::kInstall, true));
  EXPECT_FALSE(IsDirectUnpackingRun(InstallOperation::kInstall, false));
  EXPECT_FALSE(IsDirectUnpackingRun(InstallOperation::kFixDownloadableResources, true));
}

}  // namespace
}  // namespace installer
