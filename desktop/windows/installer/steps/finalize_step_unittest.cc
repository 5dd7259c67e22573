#include "desktop/windows/installer/steps/finalize_step.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/common/fake_firewall.h"
#include "desktop/windows/installer/service/fake_task_scheduler.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/steps/fake_folder_details.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// What the stand-in schedulers were asked, and whether they create tasks.
struct SchedulerLog : test::TaskSchedulerLog {
  bool create_works = true;
};
SchedulerLog* g_log = nullptr;

// The step takes a plain factory, so the log is reached through a global.
std::unique_ptr<TaskScheduler> MakeFakeScheduler() {
  return std::make_unique<test::FakeTaskScheduler>(g_log, "", true, g_log->create_works);
}

class FinalizeStepTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(firewall_.Registered());
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    g_log = &log_;
    details_.path = temp_.GetPath();
    context_.folder_details = &details_;
    context_.new_status.app_id = L"A1B2";
  }
  void TearDown() override { g_log = nullptr; }

  void Run() {
    base::AtExitManager::ProcessCallbacksNow();
    base::AtExitManager at_exit;
    FinalizeStep step(&context_, &MakeFakeScheduler);
    StepResult result(StepResult::kStepFailed);
    step.Run(&result, 0);
    EXPECT_EQ(StepResult::kStepSucceeded, result.status);
    context_.transaction.Commit();
  }

  std::string Prefs() {
    std::string text;
    base::ReadFileToString(temp_.GetPath().Append(kInstallerPrefsFileName), &text);
    return text;
  }

  // The machine's firewall is never touched.
  base::win::ScopedCOMInitializer com_;
  test::FakeFirewall firewall_;
  base::ScopedTempDir temp_;
  SchedulerLog log_;
  FakeFolderDetails details_;
  FakeStepContext context_;
};

TEST_F(FinalizeStepTest, CreatesTheAutoupdateTask) {
  context_.settings.all_users = true;
  Run();
  EXPECT_EQ((std::vector<std::string>{"init", "delete stale", "create"}), log_.calls);
  ASSERT_TRUE(log_.created);
  EXPECT_EQ(L"Autoupdate A1B2", log_.created->name);
  EXPECT_EQ(
      L"\"" + temp_.GetPath().Append(L"starter.exe").value() + L"\" --scheduledautoupdate $(Arg0)",
      log_.created->command_line.GetCommandLineString());
  EXPECT_TRUE(log_.created->system_level);
  EXPECT_EQ(3600, log_.created->max_run_time_seconds);
  EXPECT_TRUE(log_.created->network_only);
  EXPECT_FALSE(log_.created->description.empty());
}

// Neither can be taken back, so a run that is rolled back makes neither.
TEST_F(FinalizeStepTest, ARolledBackRunMakesNoTaskAndNoRule) {
  context_.version_folder = temp_.GetPath().Append(L"2.0");
  FinalizeStep step(&context_, &MakeFakeScheduler);
  StepResult result(StepResult::kStepFailed);
  step.Run(&result, 0);
  EXPECT_EQ(StepResult::kStepSucceeded, result.status);
  context_.transaction.RollbackAll();
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_TRUE(firewall_.rules->items.empty());
}

// The task belongs to the run that holds the rights for it.
TEST_F(FinalizeStepTest, NoTaskForACopyOrOnABorrowedGrant) {
  context_.settings.copy_only = true;
  Run();
  context_.settings.copy_only = false;
  context_.temporary_folder_permission = true;
  Run();
  EXPECT_TRUE(log_.calls.empty());
}

// The test runs as an administrator, as installations do.
TEST_F(FinalizeStepTest, AddsTheMdnsRuleOfTheNewVersionsBrowserEvenForACopy) {
  context_.version_folder = temp_.GetPath().Append(L"2.0");
  const std::wstring browser = context_.version_folder.Append(L"tarna.exe").value();
  for (bool copy_only : {false, true}) {
    SCOPED_TRACE(copy_only);
    firewall_.rules->items.clear();
    context_.settings.copy_only = copy_only;
    Run();
    EXPECT_EQ(firewall_.RulesOf(browser),
              std::vector<std::wstring>{L"Tarna Internet Browser (mDNS-In)"});
  }
}

TEST_F(FinalizeStepTest, ANewTaskLowersItsErrorCount) {
  const struct {
    const char* before;
    const char* after;
    bool created;
  } cases[] = {
      {R"({"au_task_error_count":3})", R"("au_task_error_count":2)", true},
      {R"({"au_task_error_count":0})", R"("au_task_error_count":0)", true},
      {R"({"au_task_error_count":"3"})", R"("au_task_error_count":"3")", true},
      {R"({"au_task_error_count":3})", R"("au_task_error_count":3)", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(kInstallerPrefsFileName), c.before));
    log_.create_works = c.created;
    Run();
    EXPECT_NE(std::string::npos, Prefs().find(c.after)) << c.before << " " << Prefs();
  }
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(kInstallerPrefsFileName), "{}"));
  log_.create_works = true;
  Run();
  EXPECT_EQ(std::string::npos, Prefs().find("au_task_error_count"));
}

}  // namespace
}  // namespace installer
