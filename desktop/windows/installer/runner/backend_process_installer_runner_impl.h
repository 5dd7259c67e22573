// A backend process's runner: watches the process that started it, waits
// for complete settings, runs the installer engine and sends everything the
// engine reports to the front end's mailslot. Run() returns when the engine
// has ended the run or the starting process has gone. Main thread of the
// backend.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_BACKEND_PROCESS_INSTALLER_RUNNER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_BACKEND_PROCESS_INSTALLER_RUNNER_IMPL_H_

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/command_line.h"
#include "base/run_loop.h"
#include "base/win/object_watcher.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/engine/installer_observer.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/ipc/ipc_sender.h"
#include "desktop/windows/installer/result/installer_result.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/installer/steps/step_lists.h"

namespace installer {

class InstallerEngine;

class BackendProcessInstallerRunnerImpl : public SettingsObserver,
                                          public InstallerObserver,
                                          public base::win::ObjectWatcher::Delegate {
 public:
  // The engine of the product: the real step scheduler over the lists that
  // |build_steps| makes, and the real status loader, on this process's
  // command line.
  explicit BackendProcessInstallerRunnerImpl(StepListBuilder build_steps = BuildStepList);
  // |command_line| tells which process started this one; it must outlive
  // the runner.
  BackendProcessInstallerRunnerImpl(std::unique_ptr<InstallerEngine> engine,
                                    const base::CommandLine* command_line);
  BackendProcessInstallerRunnerImpl(const BackendProcessInstallerRunnerImpl&) = delete;
  BackendProcessInstallerRunnerImpl& operator=(const BackendProcessInstallerRunnerImpl&) = delete;
  ~BackendProcessInstallerRunnerImpl() override;

  // Runs the installation for |settings| (alive until Run returns) and
  // returns its result.
  InstallerResult Run(Settings* settings);

  // SettingsObserver:
  void OnPathChanged() override;

  // InstallerObserver: each sends one message to the front end.
  void OnInstallFolderReady() override;
  void OnStartingNewMainProcess(bool value) override;
  void OnEnteringPhase(int phase) override;
  void OnReturnedToPreviousMainProcess() override;
  void OnTotalSteps(int total) override;
  void OnStepStarting(std::string_view name) override;
  void OnStepFinished(std::string_view name, int attempts, int steps_done) override;
  void OnImportantEvent(std::string_view name) override;
  void OnError(int code, const std::wstring& path, const std::string& message) override;
  void OnSuccess() override;
  void OnTerminating() override;

  // base::win::ObjectWatcher::Delegate: the starting process has ended.
  void OnObjectSignaled(HANDLE object) override;

 private:
  // Opens the handle of the process that started this one. kResultSuccess,
  // or the code of the switch that could not be used.
  InstallerResult OpenInitialProcess(bool* watch);
  void StartInstallation();
  void Send(const InstallerMessage& message);

  base::RunLoop run_loop_;
  base::win::ScopedHandle initial_process_;
  base::win::ObjectWatcher initial_process_watcher_;
  IpcSender sender_;
  std::unique_ptr<InstallerEngine> engine_;
  const base::CommandLine* const command_line_;
  Settings* settings_ = nullptr;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_BACKEND_PROCESS_INSTALLER_RUNNER_IMPL_H_
