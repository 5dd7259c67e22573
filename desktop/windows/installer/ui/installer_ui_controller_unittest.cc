/*
 * Runs the real controller on a message loop against a fake window and a fake backend, with real
 * settings, relay and progress calculator. A test presses buttons through window_.observer and
 * ends the backend through runner_->observer, then reads the outcome from WindowLog and the
 * runner's counters. WaitForWindow runs the loop until the window is made, turns to the progress
 * page or shows an error, so steps that come in separate tasks need separate waits. The controller
 * takes the real lock file in the temporary folder, so an open installer window of the same logon
 * would make Start refuse.
 */
#include "desktop/windows/installer/ui/installer_ui_controller.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "desktop/windows/installer/service/default_install_folder.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/settings/settings_impl.h"
#include "desktop/windows/installer/ui/progress_calculator_impl.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// What the window was asked to do; it outlives the window, which the
// controller destroys when the run ends.
struct WindowLog {
  bool fail_creation = false;
  int created = 0;
  bool alive = false;
  InstallerWindowObserver* observer = nullptr;
  int progress_pages = 0;
  struct Error {
    std::wstring text;
    bool from_fetcher;
    bool offer_full_package;
    std::string details;
  };
  std::vector<Error> errors;
  std::vector<int> phases;
  // Points to a RunLoop on the stack of WaitForWindow, so it must be null again by the time that
  // function returns.
  base::RunLoop* waiting = nullptr;

  // Ends the wait of the test, if any, for the window's next request.
  void Notify() {
    // Cleared as it fires, so one wait is quit once. A request made while nobody waits is not
    // remembered, and a later wait needs a new one.
    if (waiting) std::exchange(waiting, nullptr)->Quit();
  }
};

class FakeWindow : public InstallerWindow {
 public:
  explicit FakeWindow(WindowLog* log) : log_(log) { log_->alive = true; }
  // The observer is cleared with the window, so a test cannot press a button once the run has
  // ended.
  ~FakeWindow() override {
    log_->alive = false;
    log_->observer = nullptr;
  }

  HWND GetHwnd() const override { return nullptr; }
  void ShowProgressPage() override {
    ++log_->progress_pages;
    log_->Notify();
  }
  void ShowError(const std::wstring& text, bool from_fetcher, bool offer_full_package,
                 const std::string& details) override {
    log_->errors.push_back({text, from_fetcher, offer_full_package, details});
    log_->Notify();
  }
  void ShowFatalError(const std::wstring& text) override {}
  void AddObserver(InstallerWindowObserver* observer) override { log_->observer = observer; }
  void RemoveObserver(InstallerWindowObserver* observer) override {
    if (log_->observer == observer) log_->observer = nullptr;
  }
  void ShowPhaseStatus(int phase) override { log_->phases.push_back(phase); }

 private:
  WindowLog* const log_;
};

class ControllerWithFakeWindow : public InstallerUIController {
 public:
  ControllerWithFakeWindow(std::unique_ptr<InstallerRunner> runner,
                           std::unique_ptr<ProgressCalculator> progress,
                           InstallProgressRelay* relay, Settings* settings, WindowLog* log)
      : InstallerUIController(std::move(runner), std::move(progress), relay, settings), log_(log) {}

  std::unique_ptr<InstallerWindow> CreateWindow() override {
    ++log_->created;
    if (log_->fail_creation) return nullptr;
    auto window = std::make_unique<FakeWindow>(log_);
    // Posted so that the test wakes after InitializeUI has registered its observer; at this point
    // AddObserver has not been called yet. The task holds the log rather than the window, which
    // may be gone when it runs.
    base::ThreadTaskRunnerHandle::Get()->PostTask([log = log_] { log->Notify(); });
    return window;
  }

 private:
  WindowLog* const log_;
};

// A backend that the test ends as it likes.
class FakeRunner : public InstallerRunner {
 public:
  // Notes the mode and folder as they stand at this start, since the controller may change both
  // before the next one. A failing start leaves its reason where OnAccept reads it through
  // GetInstallerError.
  InstallerResult StartInstallation(Settings* settings) override {
    ++starts;
    all_users_at_start = settings->GetAllUsers();
    folder_at_start = settings->GetInstallFolder();
    if (start_failure != kResultSuccess) {
      SetInstallerError(start_failure, "The backend cannot start");
      return start_failure;
    }
    // Locks the settings while the backend runs; HandlePendingError has to lift this before the
    // user can change anything on the error page.
    settings->SetModifiable(false);
    return kResultSuccess;
  }
  void SetPackagePaths(const base::FilePath&, const base::FilePath&) override {}
  // Only counts. The end of the process is not reported from here, so a test has to call
  // OnBackendProcessTerminated itself.
  void Stop() override { ++stops; }
  void OnPackageReady() override { package_ready = true; }
  void AddObserver(InstallerObserver* o) override { observer = o; }
  void RemoveObserver(InstallerObserver* o) override {
    if (observer == o) observer = nullptr;
  }

  // The backend reports |code| over the mailslot, then ends with |exit_result|.
  void FailWith(int code, const std::wstring& path, InstallerResult exit_result) {
    observer->OnError(code, path, "backend failure");
    observer->OnBackendProcessTerminated(exit_result);
  }

  InstallerObserver* observer = nullptr;
  InstallerResult start_failure = kResultSuccess;
  int starts = 0;
  int stops = 0;
  bool package_ready = false;
  bool all_users_at_start = false;
  base::FilePath folder_at_start;
};

// A user who may write nowhere without rights: not even to the all-users
// folder once the installation is for them alone.
class UserWithoutRights : public SecurityUtilsImpl {
 public:
  bool IsUserAdmin(bool) override { return false; }
  // With elevation needed in either mode, OfferCurrentUserInstall cannot keep the all-users
  // default folder and has to move to the current user's own.
  bool RequiresElevation(bool, bool) override { return true; }
};

class InstallerUIControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The controller and the fake runner share this thread's error record, so it is made before
    // them and destroyed after them.
    InstallerError::CreateForCurrentThread();
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    folder_ = temp_.GetPath().Append(L"Tarna");
  }
  void TearDown() override {
    // The controller goes before the settings, because its destructor still calls RemoveObserver
    // on them.
    controller_.reset();
    settings_.reset();
    // Set only by a test that swapped the factory; putting the old one back keeps the replacement
    // from reaching later tests.
    if (previous_security_) SetSecurityUtilsFactory(previous_security_);
    InstallerError::DestroyForCurrentThread();
  }

  // Starts a controller over settings made from |switches|; the folder
  // details are still being fetched when it starts.
  InstallerResult StartController(std::vector<std::wstring> switches = {}) {
    std::vector<std::wstring> argv = {L"setup.exe", L"--installfolder=" + folder_.value()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    command_line_ = std::make_unique<base::CommandLine>(argv);
    options_ = std::make_unique<InstallerCommandLineOptions>(std::make_unique<TrackingBlob>(),
                                                             command_line_.get());
    settings_ = std::make_unique<SettingsImpl>(folder_, kArchitectureX86, false,
                                               GetFolderDetailsFetcherFactory(), *command_line_,
                                               options_.get());
    auto runner = std::make_unique<FakeRunner>();
    // Borrowed: the controller takes ownership below, so the pointer is good only until
    // controller_ is reset.
    runner_ = runner.get();
    auto progress =
        std::make_unique<ProgressCalculatorImpl>(runner_, &relay_, GetDefaultPhaseWeights());
    controller_ = std::make_unique<ControllerWithFakeWindow>(std::move(runner), std::move(progress),
                                                             &relay_, settings_.get(), &window_);
    // Returns before a window exists, as InitializeUI is only posted. The quit closure belongs to
    // run_, so the end of the run is seen in WaitForEndOfRun and not in WaitForWindow.
    return controller_->Start(nullptr, temp_.GetPath(), run_.QuitClosure());
  }

  // Runs the loop until the window is made or shows something new.
  [[nodiscard]] bool WaitForWindow() {
    base::RunLoop wait;
    window_.waiting = &wait;
    const bool answered = base::test::RunLoopWithTimeout(wait);
    window_.waiting = nullptr;
    return answered;
  }

  [[nodiscard]] bool WaitForEndOfRun() { return base::test::RunLoopWithTimeout(run_); }

  base::test::ScopedTaskScheduler task_scheduler_;
  base::MessageLoop loop_;
  base::ScopedTempDir temp_;
  base::FilePath folder_;
  std::unique_ptr<base::CommandLine> command_line_;
  std::unique_ptr<InstallerCommandLineOptions> options_;
  std::unique_ptr<SettingsImpl> settings_;
  // The relay and the window log are declared ahead of controller_, whose destructor still
  // unregisters from the one and whose window writes to the other.
  InstallProgressRelay relay_;
  WindowLog window_;
  FakeRunner* runner_ = nullptr;
  base::RunLoop run_;
  std::unique_ptr<InstallerUIController> controller_;
  SecurityUtilsFactory previous_security_ = nullptr;
};

TEST_F(InstallerUIControllerTest, AcceptBeforeTheFolderIsKnownInstallsOnceItIs) {
  ASSERT_EQ(kResultSuccess, StartController());
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(window_.observer);
  // Secures the premise: with the details already known, the Accept below would start the backend
  // at once and the waiting path would go untested.
  ASSERT_TRUE(settings_->IsFetchingFolderDetails());
  window_.observer->OnAccept();
  EXPECT_EQ(0, runner_->starts) << "started before the folder's details were known";

  // The details arrive, OnPathChanged finds the remembered request and posts OnAccept, and the
  // progress page at its end wakes the test.
  ASSERT_TRUE(WaitForWindow());
  EXPECT_EQ(1, runner_->starts);
  EXPECT_EQ(1, window_.progress_pages);
  // Without a fetcher the package is complete as soon as the backend runs.
  EXPECT_TRUE(runner_->package_ready);
  // A second Accept while the backend runs starts nothing.
  window_.observer->OnAccept();
  EXPECT_EQ(1, runner_->starts);

  runner_->observer->OnSuccess();
  runner_->observer->OnBackendProcessTerminated(kResultSuccess);
  ASSERT_TRUE(WaitForEndOfRun());
  EXPECT_EQ(kResultSuccess, controller_->result());
  EXPECT_FALSE(window_.alive);
  EXPECT_TRUE(window_.errors.empty());
}

TEST_F(InstallerUIControllerTest, RunImmediatelyInstallsWithoutAccept) {
  ASSERT_EQ(kResultSuccess, StartController({L"--runimmediately"}));
  ASSERT_TRUE(WaitForWindow());  // the window is made
  ASSERT_TRUE(WaitForWindow());  // and turns to the progress page by itself
  EXPECT_EQ(1, runner_->starts);
  EXPECT_EQ(1, window_.progress_pages);
}

TEST_F(InstallerUIControllerTest, NoWindowEndsTheRunWithAFailure) {
  window_.fail_creation = true;
  ASSERT_EQ(kResultSuccess, StartController());
  ASSERT_TRUE(WaitForEndOfRun()) << "the run waits for a window that never came";
  EXPECT_EQ(1, window_.created);
  // OnError records the failure before Finish ends the run, so the result and the message are
  // still there afterwards.
  EXPECT_EQ(kResultFailed, controller_->result());
  EXPECT_EQ("Could not initialize installer window", controller_->error_message());
  EXPECT_EQ(0, runner_->starts);
}

TEST_F(InstallerUIControllerTest, CancelEndsTheRunAndStopsTheBackend) {
  ASSERT_EQ(kResultSuccess, StartController({L"--runimmediately"}));
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(1, runner_->starts);
  window_.observer->OnCancel();
  ASSERT_TRUE(WaitForEndOfRun());
  EXPECT_GE(runner_->stops, 1);
  EXPECT_FALSE(window_.alive);
  EXPECT_NE(kResultSuccess, controller_->result());
  // The backend's end after the cancel changes nothing and shows nothing.
  if (runner_->observer) runner_->observer->OnBackendProcessTerminated(kResultSuccess);
  EXPECT_NE(kResultSuccess, controller_->result());
}

TEST_F(InstallerUIControllerTest, BackendErrorShowsItsMessageAndTryAgainStartsAnew) {
  ASSERT_EQ(kResultSuccess, StartController({L"--runimmediately"}));
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(1, runner_->starts);

  // The backend's exit result comes after its report and says less.
  runner_->FailWith(kResultFileInUse, L"C:\\busy.dll", kResultFailed);
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(1u, window_.errors.size());
  EXPECT_EQ(l10n::GetLocalizedString(IDS_BROWSER_RUNNING, L"C:\\busy.dll"), window_.errors[0].text);
  EXPECT_FALSE(window_.errors[0].text.empty());
  EXPECT_EQ("backend failure", window_.errors[0].details);
  EXPECT_FALSE(window_.errors[0].offer_full_package);
  // The reported code wins over the exit result kResultFailed, because OnBackendProcessTerminated
  // skips the base class while an error is pending.
  EXPECT_EQ(kResultFileInUse, controller_->result());
  EXPECT_TRUE(settings_->IsModifiable()) << "the user cannot change what failed";

  // OnRetry only refreshes the folder details; the second start follows when they arrive, so it
  // takes another wait.
  window_.observer->OnRetry();
  ASSERT_TRUE(WaitForWindow());
  EXPECT_EQ(2, runner_->starts);
  EXPECT_EQ(2, window_.progress_pages);

  // A backend that ends badly without saying why still gets an error page.
  runner_->observer->OnBackendProcessTerminated(kResultUninstallFailed);
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(2u, window_.errors.size());
  // The exit result names an uninstallation, yet the wording follows the operation in the
  // settings, which here is an installation.
  EXPECT_EQ("Unreported installer error.", window_.errors[1].details);
  // Without a fetcher there is no full installer to offer.
  EXPECT_FALSE(window_.errors[1].offer_full_package);

  // A code from a newer backend, which this build has no message for.
  window_.observer->OnRetry();
  ASSERT_TRUE(WaitForWindow());
  constexpr int kUnknownCode = 77;
  // GetUIResultCodeMessageId has no message for 77, so OnError falls back to the general text for
  // the operation.
  runner_->FailWith(kUnknownCode, std::wstring(), kResultUnknownChildResult);
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(3u, window_.errors.size());
  EXPECT_EQ(l10n::GetLocalizedString(IDS_INSTALL_ERROR), window_.errors[2].text);
  EXPECT_FALSE(window_.errors[2].text.empty());
}

TEST_F(InstallerUIControllerTest, BackendThatCannotStartShowsTheRecordedError) {
  ASSERT_EQ(kResultSuccess, StartController());
  ASSERT_TRUE(WaitForWindow());
  runner_->start_failure = kResultAnotherInstallerRunning;
  window_.observer->OnAccept();
  // Once the folder's details are known, Accept starts the backend at once
  // and the error page is up before it returns; until then it comes later.
  if (window_.errors.empty()) {
    ASSERT_TRUE(WaitForWindow());
  }
  ASSERT_EQ(1u, window_.errors.size());
  EXPECT_EQ("The backend cannot start", window_.errors[0].details);
  // OnAccept returns from the failed start before it gets to ShowProgressPage.
  EXPECT_EQ(0, window_.progress_pages);
  EXPECT_EQ(kResultAnotherInstallerRunning, controller_->result());
}

TEST_F(InstallerUIControllerTest, RefusedElevationGoesOnForTheCurrentUserWithoutAsking) {
  previous_security_ = SetSecurityUtilsFactory(
      []() -> std::unique_ptr<SecurityUtils> { return std::make_unique<UserWithoutRights>(); });
  // The all-users default folder, as the user would be offered it.
  ASSERT_EQ(kResultSuccess, StartController({L"--allusers=1", L"--runimmediately"}));
  const base::FilePath all_users_default =
      settings_->GetDefaultInstallFolder(kInstallFolderFromRegistry | kInstallFolderFromStandard);
  // StartController passes a folder of its own by switch. This puts the all-users default in its
  // place, without which OfferCurrentUserInstall would not see a default folder. The loop has not
  // run yet, so the first start already uses it.
  settings_->SetInstallFolder(all_users_default);
  ASSERT_TRUE(WaitForWindow());
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(1, runner_->starts);
  ASSERT_TRUE(runner_->all_users_at_start);

  runner_->FailWith(kResultElevationFailed, std::wstring(), kResultChildExitCode1);
  // The error is handled only after the 100 ms delay. What should end this wait is the progress
  // page of the second start, not an error page.
  ASSERT_TRUE(WaitForWindow());
  EXPECT_TRUE(window_.errors.empty());
  EXPECT_EQ(2, runner_->starts);
  EXPECT_FALSE(runner_->all_users_at_start);
  // The current user's own default folder.
  EXPECT_EQ(settings_->GetDefaultInstallFolder(kInstallFolderFromStandard),
            runner_->folder_at_start);
  EXPECT_NE(all_users_default, runner_->folder_at_start);
}

TEST_F(InstallerUIControllerTest, FetcherRequestWaitsForAcceptAndIsCancelledAfterTheEnd) {
  ASSERT_EQ(kResultSuccess, StartController());
  ASSERT_TRUE(WaitForWindow());

  auto reply_runner = base::ThreadTaskRunnerHandle::Get();
  int ran = 0;
  std::vector<int> replies;
  // Makes a request whose callback returns |answer| as a dialog would return the button pressed;
  // |ran| counts the callbacks and |replies| keeps what came back, in order.
  auto request = [&](int answer) {
    controller_->RunUICallbackAndPostReply(
        [&ran, answer](HWND) {
          ++ran;
          return answer;
        },
        reply_runner, [&replies](int result) { replies.push_back(result); });
  };
  request(7);
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(0, ran) << "a dialog was shown before Accept";

  window_.observer->OnAccept();
  ASSERT_TRUE(WaitForWindow());
  // The callback has already run inside OnAccept, but its reply was posted and may still be
  // waiting in the loop.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(1, ran);
  EXPECT_EQ(std::vector<int>{7}, replies);

  window_.observer->OnCancel();
  ASSERT_TRUE(WaitForEndOfRun());
  // Finish does not destroy the controller, so a late request still reaches it. The callback is
  // skipped, which leaves |ran| at 1, and the answer is ERROR_CANCELLED.
  request(8);
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(1, ran);
  EXPECT_EQ((std::vector<int>{7, static_cast<int>(ERROR_CANCELLED)}), replies);
}

// The lock file of the logon's installer window, as another installer holds
// it: open for writing, the holder's thread id inside.
base::win::ScopedFileHandle HoldLockFile(DWORD thread_id) {
  base::FilePath temp;
  base::PathService::Get(base::DIR_TEMP, &temp);
  base::win::ScopedFileHandle file(
      ::CreateFileW(temp.Append(kInstallerUILockFileName).value().c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  DWORD written = 0;
  ::WriteFile(file.get(), &thread_id, sizeof(thread_id), &written, nullptr);
  return file;
}

TEST_F(InstallerUIControllerTest, SecondWindowOfTheLogonIsRefused) {
  // Any other thread of the logon: what matters is that it is not this one.
  base::win::ScopedFileHandle held = HoldLockFile(::GetCurrentThreadId() + 4);
  ASSERT_TRUE(held.is_valid());
  EXPECT_EQ(kResultAnotherUiRunning, StartController());
  // Runs whatever was posted, to show that a refused Start leaves no InitializeUI task behind.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(0, window_.created);
}

TEST_F(InstallerUIControllerTest, LockFileLeftByACrashedRunIsTakenOver) {
  base::FilePath temp;
  base::PathService::Get(base::DIR_TEMP, &temp);
  const base::FilePath lock = temp.Append(kInstallerUILockFileName);
  const DWORD stale_id = ::GetCurrentThreadId() + 4;
  // The file is written and closed again, as no living process holds the file of a crashed run.
  // With no handle open on it, CREATE_ALWAYS can replace it along with the old id.
  ASSERT_TRUE(base::WriteFile(
      lock, std::string_view(reinterpret_cast<const char*>(&stale_id), sizeof(stale_id))));

  ASSERT_EQ(kResultSuccess, StartController());
  // Read as another installer would, past the holder's sharing.
  base::win::ScopedFileHandle held(::CreateFileW(
      lock.value().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.is_valid());
  DWORD owner = 0;
  DWORD read = 0;
  ASSERT_TRUE(::ReadFile(held.get(), &owner, sizeof(owner), &read, nullptr));
  EXPECT_EQ(::GetCurrentThreadId(), owner);
  // Windows removes a delete-on-close file only when its last handle is closed, so this reader has
  // to let go before the check below can succeed.
  held.reset();
  controller_.reset();
  EXPECT_FALSE(base::PathExists(lock)) << "the lock outlived its window";
}

}  // namespace
}  // namespace installer
