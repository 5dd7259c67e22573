#include "desktop/windows/installer/engine/installer_engine.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/child_main.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/win/registry.h"
#include "base/win/windows_error_text.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/engine/installer_engine_elevation.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/settings/settings_impl.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Stands in for the step list: the test decides when the steps are done.
class FakeScheduler : public InstallerStepScheduler {
 public:
  bool ScheduleSteps(InstallerStepContext*, std::wstring*, int* total) override {
    *total = 3;
    return true;
  }
  void Start(base::scoped_refptr<base::SequencedTaskRunner>,
             InstallerStepSchedulerDelegate* delegate) override {
    this->delegate = delegate;
    if (started) started->Quit();
  }
  void Cancel() override { ++cancels; }

  InstallerStepSchedulerDelegate* delegate = nullptr;
  base::RunLoop* started = nullptr;
  int cancels = 0;
};

class RecordingObserver : public InstallerObserver {
 public:
  void OnError(int code, const std::wstring&, const std::string& message) override {
    events.push_back("error " + std::to_string(code) + " " + message);
  }
  void OnSuccess() override {
    events.push_back("success");
    if (ended) ended->Quit();
  }
  void OnTerminating() override {
    events.push_back("terminating");
    if (ended) ended->Quit();
  }
  std::vector<std::string> events;
  base::RunLoop* ended = nullptr;
};

class PathWaiter : public SettingsObserver {
 public:
  void OnPathChanged() override { run_loop.Quit(); }
  base::RunLoop run_loop;
};

class InstallerEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    InstallerError::CreateForCurrentThread();
    install_folder_ = temp_.GetPath().Append(L"Tärna folder");
  }
  void TearDown() override {
    engine_.reset();
    settings_.reset();
    InstallerError::DestroyForCurrentThread();
  }

  // The settings of a backend for a fresh installation into
  // |install_folder_|, with |extra_switches|, once its folder details are in.
  void MakeSettings(const std::vector<std::wstring>& extra_switches) {
    std::vector<std::wstring> argv = {L"setup.exe", L"--backend",
                                      L"--installfolder=" + install_folder_.value()};
    argv.insert(argv.end(), extra_switches.begin(), extra_switches.end());
    command_line_ = std::make_unique<base::CommandLine>(argv);
    options_ = std::make_unique<InstallerCommandLineOptions>(std::make_unique<TrackingBlob>(),
                                                             command_line_.get());
    PathWaiter waiter;
    settings_ = std::make_unique<SettingsImpl>(install_folder_, kArchitectureX86, true,
                                               GetFolderDetailsFetcherFactory(), *command_line_,
                                               options_.get());
    settings_->AddObserver(&waiter);
    ASSERT_TRUE(base::test::RunLoopWithTimeout(waiter.run_loop));
    settings_->RemoveObserver(&waiter);
  }

  // Such a backend, whose front end has made the interruption event, with
  // its steps started.
  void StartEngine(std::vector<std::wstring> extra_switches = {}) {
    interruption_.reset(::CreateEventW(
        nullptr, TRUE, FALSE,
        MakeKernelObjectName(kInterruptionEventName, install_folder_, true).c_str()));
    ASSERT_TRUE(interruption_.is_valid());
    ASSERT_NO_FATAL_FAILURE(MakeSettings(extra_switches));

    auto scheduler = std::make_unique<FakeScheduler>();
    scheduler_ = scheduler.get();
    engine_ = std::make_unique<InstallerEngine>(
        std::move(scheduler), &CreateInstallationStatusLoader, CreateInstallerEngineElevation(),
        command_line_.get(), options_.get());
    engine_->AddObserver(&observer_);
    base::RunLoop started;
    scheduler_->started = &started;
    engine_->Run(settings_.get());
    ASSERT_TRUE(base::test::RunLoopWithTimeout(started)) << "the steps never started";
    scheduler_->started = nullptr;
  }

  // A backend that waits for the package in |package|, which its front end
  // has found ready, run with |elevation| until it ends; the package's
  // setup.exe, a copy of this program, runs as the child main |child_main|.
  // |before_run| runs once the settings have their folder details.
  void RunWaitingForPackage(
      const base::FilePath& package, std::unique_ptr<InstallerEngineElevation> elevation,
      const char* child_main, const std::function<void()>& before_run = [] {}) {
    interruption_.reset(::CreateEventW(
        nullptr, TRUE, FALSE,
        MakeKernelObjectName(kInterruptionEventName, install_folder_, true).c_str()));
    base::win::ScopedHandle ready(::CreateEventW(
        nullptr, TRUE, TRUE,
        MakeKernelObjectName(kPackageReadyEventName, install_folder_, true).c_str()));
    ASSERT_TRUE(interruption_.is_valid() && ready.is_valid());
    ASSERT_NO_FATAL_FAILURE(MakeSettings({L"--wait-for-package=" + package.value()}));
    before_run();
    observer_.events.clear();
    engine_ = std::make_unique<InstallerEngine>(
        std::make_unique<FakeScheduler>(), &CreateInstallationStatusLoader, std::move(elevation),
        command_line_.get(), options_.get());
    engine_->AddObserver(&observer_);
    base::RunLoop ended;
    observer_.ended = &ended;
    base::test::ScopedChildMain child(child_main);
    engine_->Run(settings_.get());
    EXPECT_TRUE(base::test::RunLoopWithTimeout(ended));
    observer_.ended = nullptr;
  }

  // Lets a signal of the interruption event reach the engine.
  void Interrupt() {
    ::SetEvent(interruption_.get());
    base::RunLoop settle;
    base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(settle.QuitClosure(),
                                                         std::chrono::milliseconds(300));
    settle.Run();
  }

  base::test::ScopedTaskScheduler task_scheduler_;
  base::MessageLoop loop_;
  base::ScopedTempDir temp_;
  base::FilePath install_folder_;
  std::unique_ptr<base::CommandLine> command_line_;
  std::unique_ptr<InstallerCommandLineOptions> options_;
  base::win::ScopedHandle interruption_;
  std::unique_ptr<SettingsImpl> settings_;
  FakeScheduler* scheduler_ = nullptr;
  RecordingObserver observer_;
  std::unique_ptr<InstallerEngine> engine_;
};

TEST_F(InstallerEngineTest, InterruptionAfterSuccessKeepsTheInstallation) {
  StartEngine();
  ASSERT_TRUE(base::DirectoryExists(install_folder_));
  scheduler_->delegate->OnAllStepsDone(true);
  EXPECT_EQ(kResultSuccess, engine_->result());

  // The silent front end interrupts as soon as it hears of success.
  Interrupt();
  engine_->Cancel();
  engine_.reset();
  EXPECT_EQ(std::vector<std::string>{"success"}, observer_.events);
  EXPECT_TRUE(base::DirectoryExists(install_folder_));
}

TEST_F(InstallerEngineTest, InterruptionCancelsTheStepsAndRollsBack) {
  StartEngine();
  Interrupt();
  EXPECT_EQ(1, scheduler_->cancels);
  EXPECT_FALSE(base::PathExists(install_folder_));
  EXPECT_EQ(std::vector<std::string>{"terminating"}, observer_.events);
  EXPECT_EQ(kResultNotFinished, engine_->result());

  // A step that was already under way when the run was cancelled changes
  // nothing any more.
  scheduler_->delegate->OnAllStepsDone(true);
  engine_.reset();
  EXPECT_EQ(std::vector<std::string>{"terminating"}, observer_.events);
  EXPECT_FALSE(base::PathExists(install_folder_));
}

TEST_F(InstallerEngineTest, FailedStepsAreReportedOnceAndRolledBack) {
  StartEngine();
  SetInstallerError(kResultFileCopyFailed, "Cannot copy");
  scheduler_->delegate->OnAllStepsDone(false);
  Interrupt();
  EXPECT_EQ((std::vector<std::string>{"error 10 Cannot copy", "terminating"}), observer_.events);
  EXPECT_EQ(kResultFileCopyFailed, engine_->result());
  EXPECT_FALSE(base::PathExists(install_folder_));
}

TEST_F(InstallerEngineTest, DestroyedBeforeTheEndRollsBack) {
  StartEngine();
  engine_.reset();
  EXPECT_FALSE(base::PathExists(install_folder_));
  EXPECT_EQ(std::vector<std::string>{"terminating"}, observer_.events);
}

// The remembered folder, or "(none)".
std::wstring ReadLastInstallPathValue() {
  const std::wstring name =
      L"Last " + base::UTF8ToWide(branding::GetStreamName()) + L" Install Path";
  base::win::RegKey key;
  std::wstring value;
  if (key.Open(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_READ) != ERROR_SUCCESS ||
      key.ReadValue(name.c_str(), &value) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

TEST_F(InstallerEngineTest, RemembersTheFolderOfANormalInstallationUntilRolledBack) {
  const std::wstring before = ReadLastInstallPathValue();
  StartEngine();
  EXPECT_EQ(install_folder_.value() + L"\\", ReadLastInstallPathValue());
  engine_.reset();
  EXPECT_EQ(before, ReadLastInstallPathValue());
}

TEST_F(InstallerEngineTest, CopyOnlyInstallationLeavesTheRememberedFolder) {
  const std::wstring before = ReadLastInstallPathValue();
  StartEngine({L"--copyonly=1"});
  ASSERT_TRUE(settings_->GetCopyOnly());
  EXPECT_EQ(before, ReadLastInstallPathValue());
}

TEST_F(InstallerEngineTest, AutoupdateOfANewInstallationIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeSettings({L"--autoupdate"}));
  ASSERT_EQ(InstallOperation::kInstall, settings_->GetOperation());

  engine_ = std::make_unique<InstallerEngine>(
      std::make_unique<FakeScheduler>(), &CreateInstallationStatusLoader,
      CreateInstallerEngineElevation(), command_line_.get(), options_.get());
  engine_->AddObserver(&observer_);
  base::RunLoop ended;
  observer_.ended = &ended;
  engine_->Run(settings_.get());
  ASSERT_TRUE(base::test::RunLoopWithTimeout(ended));
  EXPECT_EQ(kResultAutoupdateNotUpgrade, engine_->result());
  EXPECT_EQ((std::vector<std::string>{"error 5 Settings operation invalid for autoupdate: 1\n",
                                      "terminating"}),
            observer_.events);
  EXPECT_FALSE(base::PathExists(install_folder_));
}

// An administrator whose folder rights are recorded rather than set: Wine
// keeps no access list on a folder, and shows every folder as its user's.
struct FolderRightsRecord {
  std::vector<base::FilePath> created;
  std::vector<base::FilePath> set;
  bool others_may_change = false;
};
FolderRightsRecord* g_folder_rights = nullptr;

class RecordingFolderRights : public SecurityUtilsImpl {
 public:
  bool CreateFolderForAllUsers(const base::FilePath& folder) override {
    g_folder_rights->created.push_back(folder);
    return ::CreateDirectoryW(folder.value().c_str(), nullptr) != FALSE;
  }
  bool SetFolderForAllUsers(const base::FilePath& folder) override {
    g_folder_rights->set.push_back(folder);
    return true;
  }
  bool OthersMayChangeFolder(const base::FilePath&) override {
    return g_folder_rights->others_may_change;
  }
};

class AllUsersFolderTest : public InstallerEngineTest {
 protected:
  void SetUp() override {
    InstallerEngineTest::SetUp();
    g_folder_rights = &record_;
    previous_factory_ = SetSecurityUtilsFactory([]() -> std::unique_ptr<SecurityUtils> {
      return std::make_unique<RecordingFolderRights>();
    });
  }
  void TearDown() override {
    InstallerEngineTest::TearDown();
    SetSecurityUtilsFactory(previous_factory_);
    g_folder_rights = nullptr;
  }

  FolderRightsRecord record_;
  SecurityUtilsFactory previous_factory_ = nullptr;
};

// Every level that an installation for all users makes has the rights of
// Program Files from the start; none inherits those of the drive's root.
TEST_F(AllUsersFolderTest, EveryLevelMadeHasTheRightsOfProgramFiles) {
  install_folder_ = temp_.GetPath().Append(L"Apps").Append(L"Tarna");
  StartEngine({L"--allusers=1"});
  ASSERT_TRUE(settings_->GetAllUsers());
  EXPECT_EQ((std::vector<base::FilePath>{install_folder_.DirName(), install_folder_}),
            record_.created);
  EXPECT_TRUE(record_.set.empty());
}

// An existing folder, empty or not, with rights that let others change it or
// not, is made safe: it gets those rights too.
TEST_F(AllUsersFolderTest, AnExistingFolderIsMadeSafe) {
  const struct {
    bool holds_a_file;
    bool others_may_change;
  } kCases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  int index = 0;
  for (const auto& [holds_a_file, others_may_change] : kCases) {
    SCOPED_TRACE(index);
    install_folder_ = temp_.GetPath().Append(L"Existing " + std::to_wstring(index++));
    ASSERT_TRUE(base::CreateDirectory(install_folder_));
    if (holds_a_file) {
      ASSERT_TRUE(base::WriteFile(install_folder_.Append(L"installer_prefs.json"), "{}"));
    }
    record_ = {};
    record_.others_may_change = others_may_change;
    StartEngine({L"--allusers=1"});
    EXPECT_EQ(std::vector<base::FilePath>{install_folder_}, record_.set);
    EXPECT_TRUE(record_.created.empty());
    engine_.reset();
    settings_.reset();
  }
}

// A standard user: no administrator, no access to the folder until the
// elevated helper (GrantingElevation) has granted it.
bool g_folder_granted = false;
constexpr wchar_t kUndoEventVariable[] = L"TARNA_TEST_UNDO_EVENT";

class StandardUserSecurity : public SecurityUtilsImpl {
 public:
  bool IsUserAdmin(bool) override { return false; }
  bool HasAccess(const std::wstring&, SE_OBJECT_TYPE, DWORD) override { return g_folder_granted; }
  bool GrantAccess(const std::wstring&, SE_OBJECT_TYPE, DWORD, bool,
                   std::unique_ptr<SavedSecurity>* saved) override {
    saved->reset();
    return false;
  }
};

// Installed while it lives.
class ScopedStandardUser {
 public:
  ScopedStandardUser()
      : previous_(SetSecurityUtilsFactory([]() -> std::unique_ptr<SecurityUtils> {
          return std::make_unique<StandardUserSecurity>();
        })) {
    g_folder_granted = false;
  }
  ~ScopedStandardUser() { SetSecurityUtilsFactory(previous_); }

 private:
  const SecurityUtilsFactory previous_;
};

class GrantingElevation : public InstallerEngineElevation {
 public:
  bool RunElevated(ElevationRequest*) override { return false; }
  bool GetFolderPermission(ElevationRequest*, const base::FilePath& folder, bool,
                           base::win::ScopedHandle* undo_event, DWORD* helper_pid) override {
    undo_event->reset(
        ::CreateEventW(nullptr, FALSE, FALSE,
                       MakeKernelObjectName(kUndoPermissionEventName, folder, false).c_str()));
    *helper_pid = 0;
    g_folder_granted = true;
    return undo_event->is_valid();
  }
  void RunPostElevationTasks(ElevationRequest*) override {}
  void Finalize(ElevationRequest*) override {}
};

// The package's setup.exe: ends with 0 only while the grant it writes
// through has not been given back.
CHILD_MAIN(PackageSetupNeedsTheGrant) {
  wchar_t name[MAX_PATH];
  if (!::GetEnvironmentVariableW(kUndoEventVariable, name, MAX_PATH)) return 2;
  base::win::ScopedHandle undo(::OpenEventW(SYNCHRONIZE, FALSE, name));
  if (!undo.is_valid()) return 2;
  return ::WaitForSingleObject(undo.get(), 0) == WAIT_TIMEOUT ? 0 : 3;
}

// The helper's temporary grant lasts while the package's setup.exe, which
// runs as the same user, works on the folder; it is given back once that
// process has ended.
TEST_F(InstallerEngineTest, TemporaryGrantOutlastsThePackageSetup) {
  const ScopedStandardUser standard_user;
  const base::FilePath package = temp_.GetPath().Append(L"package");
  base::FilePath own;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &own));
  ASSERT_TRUE(base::CreateDirectory(package));
  ASSERT_TRUE(base::CopyFile(own, package.Append(L"setup.exe")));
  const std::wstring undo_name =
      MakeKernelObjectName(kUndoPermissionEventName, install_folder_, false);
  base::win::ScopedHandle undo(::CreateEventW(nullptr, FALSE, FALSE, undo_name.c_str()));
  ASSERT_TRUE(undo.is_valid());
  ::SetEnvironmentVariableW(kUndoEventVariable, undo_name.c_str());
  ASSERT_NO_FATAL_FAILURE(RunWaitingForPackage(package, std::make_unique<GrantingElevation>(),
                                               "PackageSetupNeedsTheGrant"));
  EXPECT_EQ(std::vector<std::string>{"success"}, observer_.events);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(undo.get(), 0));
  engine_.reset();
  ::SetEnvironmentVariableW(kUndoEventVariable, nullptr);
}

// The package's setup.exe: ends with 0 only when its own program is held
// against changes while it runs (a program that is not held can be moved).
CHILD_MAIN(PackageSetupFindsItselfHeld) {
  base::FilePath self;
  if (!base::PathService::Get(base::FILE_EXE, &self)) return 2;
  const base::FilePath moved(self.value() + L".moved");
  if (!::MoveFileW(self.value().c_str(), moved.value().c_str())) return 0;
  ::MoveFileW(moved.value().c_str(), self.value().c_str());
  return 4;
}

// A package folder is the user's, and the backend may run elevated: the
// setup.exe it starts from there (a repair of resources has no archive to
// unpack) must be this very program or one the maker signed, and stays held
// from that check until it has ended.
TEST_F(InstallerEngineTest, PackageFolderSetupRunsOnlyAsThisProgramAndHeld) {
  base::FilePath own;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &own));
  const base::FilePath package = temp_.GetPath().Append(L"package");
  const base::FilePath setup = package.Append(L"setup.exe");
  ASSERT_TRUE(base::CreateDirectory(package));
  struct Case {
    base::FilePath program;
    std::vector<std::string> events;
  };
  const std::string refusal =
      "error 1 Refusing the installer in the package folder " + setup.AsUTF8Unsafe();
  const Case cases[] = {
      {own, {"success"}},
      {test::TestPayload(L"plain.exe"), {refusal, "terminating"}},
      // No program (empty): the reason the hold failed is told.
      {base::FilePath(),
       {refusal + ": " + base::win::GetWindowsErrorText(ERROR_FILE_NOT_FOUND), "terminating"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.program.AsUTF8Unsafe());
    if (!test.program.empty()) {
      ASSERT_TRUE(base::CopyFile(test.program, setup));
    }
    ASSERT_NO_FATAL_FAILURE(RunWaitingForPackage(package, CreateInstallerEngineElevation(),
                                                 "PackageSetupFindsItselfHeld"));
    EXPECT_EQ(test.events, observer_.events);
    engine_.reset();
    settings_.reset();
    ASSERT_TRUE(base::DeleteFile(setup));
  }
}

// The reason the folder could not be made is reported with the engine's own
// line, not only logged.
TEST_F(InstallerEngineTest, UncreatableFolderIsReportedWithTheReason) {
  const base::FilePath parent = temp_.GetPath().Append(L"parent");
  install_folder_ = parent.Append(L"Tarna");
  // A file takes the parent's place after the folder details were read.
  ASSERT_NO_FATAL_FAILURE(RunWaitingForPackage(temp_.GetPath().Append(L"package"),
                                               CreateInstallerEngineElevation(), "unused",
                                               [&] { ASSERT_TRUE(base::WriteFile(parent, "x")); }));
  ASSERT_EQ(2u, observer_.events.size()) << observer_.events[0];
  EXPECT_EQ(0u, observer_.events[0].find("error 1 Cannot create directory: "))
      << observer_.events[0];
  EXPECT_NE(std::string::npos, observer_.events[0].find("\nCould not create installation folder"))
      << observer_.events[0];
  EXPECT_EQ("terminating", observer_.events[1]);
}

}  // namespace
}  // namespace installer
