#include "desktop/windows/installer/controllers/silent_installer_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/threading/thread_task_runner_handle.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/settings/settings_impl.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// A user who is no administrator: an all-users run needs rights they lack.
class StandardUser : public SecurityUtilsImpl {
 public:
  bool IsUserAdmin(bool) override { return false; }
  bool RequiresElevation(bool all_users, bool has_write_access) override {
    return all_users || !has_write_access;
  }
};

// Answers every start as a backend that ended with |exit_result|.
class FakeRunner : public InstallerRunner {
 public:
  InstallerResult StartInstallation(Settings* settings) override {
    ++starts;
    all_users_at_start = settings->GetAllUsers();
    base::ThreadTaskRunnerHandle::Get()->PostTask([this] {
      if (observer) observer->OnBackendProcessTerminated(kResultSuccess);
    });
    return kResultSuccess;
  }
  void SetPackagePaths(const base::FilePath&, const base::FilePath&) override {}
  void Stop() override { ++stops; }
  void OnPackageReady() override {}
  void AddObserver(InstallerObserver* o) override { observer = o; }
  void RemoveObserver(InstallerObserver*) override { observer = nullptr; }

  InstallerObserver* observer = nullptr;
  int starts = 0;
  int stops = 0;
  bool all_users_at_start = true;
};

// Whatever the mode, the default folder is the one already chosen: the
// switch to the current user brings no new folder.
class SettingsWithOneFolder : public SettingsImpl {
 public:
  using SettingsImpl::SettingsImpl;
  base::FilePath GetDefaultInstallFolder(int) const override { return GetInstallFolder(); }
  std::vector<base::FilePath> GetDefaultInstallFolders() const override { return {}; }
};

class PathWaiter : public SettingsObserver {
 public:
  void OnPathChanged() override { run_loop.Quit(); }
  base::RunLoop run_loop;
};

TEST(SilentInstallerControllerTest, AllUsersRunWithoutRightsGoesOnForTheCurrentUser) {
  base::test::ScopedTaskScheduler task_scheduler;
  base::MessageLoop loop;
  InstallerError::CreateForCurrentThread();
  SecurityUtilsFactory previous = SetSecurityUtilsFactory(
      []() -> std::unique_ptr<SecurityUtils> { return std::make_unique<StandardUser>(); });
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath folder = temp.GetPath().Append(L"Tarna");
  const base::CommandLine command_line(std::vector<std::wstring>{
      L"setup.exe", L"--silent", L"--allusers=1", L"--installfolder=" + folder.value()});
  InstallerCommandLineOptions options(std::make_unique<TrackingBlob>(), &command_line);
  SettingsWithOneFolder settings(folder, kArchitectureX86, false, GetFolderDetailsFetcherFactory(),
                                 command_line, &options);
  {
    PathWaiter waiter;
    settings.AddObserver(&waiter);
    ASSERT_TRUE(base::test::RunLoopWithTimeout(waiter.run_loop));
    settings.RemoveObserver(&waiter);
  }
  ASSERT_TRUE(settings.GetAllUsers());

  auto runner = std::make_unique<FakeRunner>();
  FakeRunner* fake = runner.get();
  std::unique_ptr<InstallerController> controller =
      CreateSilentController(std::move(runner), &settings);
  base::RunLoop run_loop;
  ASSERT_EQ(kResultSuccess, controller->Start(nullptr, temp.GetPath(), run_loop.QuitClosure()));
  EXPECT_TRUE(base::test::RunLoopWithTimeout(run_loop)) << "the silent run never ended";

  EXPECT_EQ(1, fake->starts);
  EXPECT_FALSE(fake->all_users_at_start);
  EXPECT_EQ(kResultSuccess, controller->result());
  controller.reset();
  SetSecurityUtilsFactory(previous);
  InstallerError::DestroyForCurrentThread();
}

}  // namespace
}  // namespace installer
