#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/message_loop/message_loop.h"
#include "base/pickle.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/runner/backend_process_installer_runner_impl.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/steps/installer_step_scheduler_impl.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Writes every call it hears as one line.
class Recorder : public InstallerObserver, public InstallProgressObserver {
 public:
  void OnInstallFolderReady() override { log.push_back("folder ready"); }
  void OnStartingNewMainProcess(bool value) override { log.push_back("new process"); }
  void OnReturnedToPreviousMainProcess() override { log.push_back("returned"); }
  void OnStepStarting(std::string_view name) override {
    log.push_back("starting " + std::string(name));
  }
  void OnStepFinished(std::string_view name, int attempts, int steps_done) override {
    log.push_back("finished " + std::string(name) + " " + std::to_string(attempts) + " " +
                  std::to_string(steps_done));
  }
  void OnImportantEvent(std::string_view name) override {
    log.push_back("event " + std::string(name));
  }
  void OnError(int code, const std::wstring& path, const std::string& message) override {
    log.push_back("error " + std::to_string(code) + " " + message + " " +
                  std::to_string(path.size()));
  }
  void OnSuccess() override { log.push_back("success"); }
  void OnEnteringPhase(int phase) override {
    log.push_back("relay phase " + std::to_string(phase));
  }
  void OnTotalSteps(int total) override { log.push_back("relay total " + std::to_string(total)); }
  void OnStepsDone(int steps_done) override {
    log.push_back("relay done " + std::to_string(steps_done));
  }
  std::vector<std::string> log;
};

TEST(MainProcessInstallerRunnerTest, MessagesReachObserversAndTheRelay) {
  base::MessageLoop loop;
  InstallProgressRelay relay;
  MainProcessInstallerRunnerImpl runner(relay);
  Recorder recorder;
  runner.AddObserver(&recorder);
  relay.AddObserver(&recorder);

  const InstallerMessage kMessages[] = {
      ipc_message::StartingNewMainProcess{false},
      ipc_message::ReturnedToPreviousMainProcess{},
      ipc_message::InstallFolderReady{},
      ipc_message::TotalSteps{12},
      ipc_message::StepStarting{"copy"},
      ipc_message::StepFinished{"copy", 2, 5},
      ipc_message::ImportantEvent{"shortcut"},
      ipc_message::Error{7, L"C:\\x", "no access"},
      ipc_message::Success{},
      ipc_message::EnteringPhase{6},
  };
  for (const InstallerMessage& message : kMessages)
    runner.OnMessageReceived(*EncodeInstallerMessage(message));
  // How the run ended is the backend's exit code to say, not a message's.
  // An older package sends a finished step without the steps done.
  std::unique_ptr<base::Pickle> old = BuildInstallerMessage(InstallerMessageType::kStepFinished);
  old->WriteString("old");
  old->WriteInt(1);
  runner.OnMessageReceived(*old);
  // Anyone may write to the mailslot: what does not read is dropped.
  base::Pickle junk;
  junk.WriteString("something else");
  runner.OnMessageReceived(junk);

  EXPECT_EQ((std::vector<std::string>{"new process", "returned", "folder ready", "relay total 12",
                                      "starting copy", "finished copy 2 5", "relay done 5",
                                      "event shortcut", "relay phase 6", "finished old 1 0",
                                      "relay done 0"}),
            recorder.log);
  EXPECT_EQ(6, relay.GetCurrentPhase());
  runner.RemoveObserver(&recorder);
  relay.RemoveObserver(&recorder);
}

TEST(MainProcessInstallerRunnerTest, NamesOfTheFolderAndTheWatchedHandle) {
  // One name for every spelling of the folder.
  for (const wchar_t* folder : {L"C:\\Program Files\\Tarna", L"c:\\PROGRAM FILES\\\\tarna\\"}) {
    EXPECT_EQ(L"Global\\Tarna/Installer/C:/PROGRAM FILES/TARNA",
              InstallerMutexName(base::FilePath(folder)));
  }
  EXPECT_EQ(L"tarna_installer\\C:\\PROGRAM FILES\\TARNA",
            InstallerMailslotName(base::FilePath(L"C:\\Program Files\\Tarna\\")));
  EXPECT_EQ("A401000000000000", EncodeInitialProcessHandle(reinterpret_cast<HANDLE>(0x1A4)));
}

TEST(BackendProcessInstallerRunnerTest, UnusableInitialProcessEndsBeforeTheEngineRuns) {
  base::MessageLoop loop;
  struct Case {
    std::vector<std::wstring> switches;
    InstallerResult expected;
  };
  const Case kCases[] = {
      {{L"--initial-proc-handle=A401"}, kResultInvalidInitialProcessHandle},
      {{L"--initial-proc-handle=A40"}, kResultInvalidInitialProcessHandle},
      {{L"--initial-proc-handle=A401000000000000FF"}, kResultInvalidInitialProcessHandle},
      {{L"--initial-proc-handle=zz010000"}, kResultInvalidInitialProcessHandle},
      // The handle wins over the process id.
      {{L"--initial-proc-handle=A40", L"--initial-pid=1"}, kResultInvalidInitialProcessHandle},
      {{L"--initial-pid=12a"}, kResultInvalidInitialPid},
      {{L"--initial-pid=4000000000"}, kResultInitialProcessUnavailable},
      {{}, kResultNoInitialProcess},
  };
  for (const Case& test : kCases) {
    std::vector<std::wstring> argv = {L"setup.exe", L"--backend"};
    argv.insert(argv.end(), test.switches.begin(), test.switches.end());
    const base::CommandLine command_line(argv);
    SCOPED_TRACE(command_line.GetCommandLineString());
    BackendProcessInstallerRunnerImpl runner(
        std::make_unique<InstallerEngine>(std::make_unique<InstallerStepSchedulerImpl>(),
                                          &CreateInstallationStatusLoader),
        &command_line);
    // The settings are never looked at.
    EXPECT_EQ(test.expected, runner.Run(nullptr));
  }
}

}  // namespace
}  // namespace installer
