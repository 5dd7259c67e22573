// The front end's runner: holds the installation folder's installer mutex,
// owns the mailslot the backends report to, starts the backend (this same
// executable with --backend), tells it when the package is ready or when the
// run is interrupted, and turns what it reports back into observer and
// progress calls. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_MAIN_PROCESS_INSTALLER_RUNNER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_MAIN_PROCESS_INSTALLER_RUNNER_IMPL_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/observer_list.h"
#include "base/process/process.h"
#include "base/win/object_watcher.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/engine/installer_observer.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/ipc/ipc_receiver.h"
#include "desktop/windows/installer/runner/installer_mutex.h"
#include "desktop/windows/installer/runner/installer_runner.h"

namespace installer {

class InstallProgressRelay;

// What the processes the front end starts, directly or through others, open
// it with: they only watch it end.
inline constexpr DWORD kFrontEndProcessAccess = SYNCHRONIZE;

// How a backend is told which process handle to watch: the handle value as a
// 32-bit little-endian number followed by four zero bytes, in hexadecimal.
std::string EncodeInitialProcessHandle(HANDLE handle);

class MainProcessInstallerRunnerImpl : public InstallerRunner,
                                       public base::win::ObjectWatcher::Delegate,
                                       public IpcReceiverDelegate {
 public:
  // |relay| must outlive the runner.
  explicit MainProcessInstallerRunnerImpl(InstallProgressRelay& relay);
  MainProcessInstallerRunnerImpl(const MainProcessInstallerRunnerImpl&) = delete;
  MainProcessInstallerRunnerImpl& operator=(const MainProcessInstallerRunnerImpl&) = delete;
  ~MainProcessInstallerRunnerImpl() override;

  // InstallerRunner:
  InstallerResult StartInstallation(Settings* settings) override;
  void SetPackagePaths(const base::FilePath& package_path,
                       const base::FilePath& companion_folder) override;
  void Stop() override;
  void OnPackageReady() override;
  void AddObserver(InstallerObserver* observer) override;
  void RemoveObserver(InstallerObserver* observer) override;

  // base::win::ObjectWatcher::Delegate: the backend has ended.
  void OnObjectSignaled(HANDLE object) override;
  // IpcReceiverDelegate:
  void OnMessageReceived(const base::Pickle& message) override;

  // The switches the backend gets beyond its settings, in their order. False,
  // with the error record filled, when an event cannot be created.
  bool AppendBackendSwitches(const base::FilePath& install_folder, base::CommandLine* command_line);

 private:
  bool AcquireInstallerMutex(const base::FilePath& install_folder);
  bool LaunchBackend(base::CommandLine command_line);
  void Dispatch(const InstallerMessage& message);
  // Tells the observers how the run ended, by the backend's own exit code.
  void ReportVerdict(InstallerResult result);

  InstallProgressRelay& relay_;
  IpcReceiver receiver_;
  base::FilePath package_path_;
  base::FilePath companion_folder_;
  base::Process backend_;
  base::win::ScopedHandle installer_mutex_;
  base::win::ObjectWatcher backend_watcher_;
  base::win::ScopedHandle package_ready_event_;
  base::win::ScopedHandle interruption_event_;
  Settings* settings_ = nullptr;
  bool package_ready_ = false;
  bool backend_running_ = false;
  // The failures the mailslot reported, the first few. Anyone can write
  // into the mailslot, so a report only says why a backend that failed did
  // so; the first of the backend's own code is the one that tells (the
  // package's backend reports it before the backend that started it).
  std::vector<ipc_message::Error> reported_errors_;
  base::ObserverList<InstallerObserver> observers_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_MAIN_PROCESS_INSTALLER_RUNNER_IMPL_H_
