// Carries out one installation, upgrade, uninstallation, protocol-handler
// registration or resource repair inside a backend process. It decides, in a
// fixed order, whether the run may go ahead, whether the folder is writable
// or must be made so, whether it waits for the package and hands the run
// over to the package's own setup.exe, or runs the steps itself. Every change
// it makes is an operation of one transaction: a run that fails or is
// interrupted is rolled back, a successful one is committed when the engine
// is destroyed. Lives on the backend's main thread; steps see it only as
// their InstallerStepContext.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"
#include "base/observer_list.h"
#include "base/task/task_runner.h"
#include "base/win/object_watcher.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/engine/installer_engine_elevation.h"
#include "desktop/windows/installer/engine/installer_observer.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/engine/package_preparer.h"
#include "desktop/windows/installer/result/install_phase.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_result.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/installer_step_scheduler.h"

namespace installer {

class SavedSecurity;
class Settings;

// The events that tie the processes of one installation into a folder
// together, named per folder with MakeKernelObjectName.
inline constexpr wchar_t kInterruptionEventName[] = L"TarnaInstaller/InstallationInterrupted";
inline constexpr wchar_t kPackageReadyEventName[] = L"TarnaInstaller/PackageReady";
// What the backends and the folder-permission helper open both with: they
// only wait for them. The installation's own user also signals them, as its
// front end does.
inline constexpr DWORD kInstallationEventAccess = SYNCHRONIZE;
inline constexpr DWORD kInstallationEventSignalAccess = EVENT_MODIFY_STATE;

class InstallerEngine : public base::win::ObjectWatcher::Delegate,
                        public InstallerStepContext,
                        public PlaceholderValueResolver,
                        public InstallerStepSchedulerDelegate,
                        public PackagePreparerDelegate {
 public:
  // |command_line| and |options| (this process's in a product run) must
  // outlive the engine; the package preparation adds --install-subfolder to it.
  InstallerEngine(
      std::unique_ptr<InstallerStepScheduler> scheduler,
      InstallationStatusLoaderFactory status_loader_factory,
      std::unique_ptr<InstallerEngineElevation> elevation = CreateInstallerEngineElevation(),
      base::CommandLine* command_line = base::CommandLine::ForCurrentProcess(),
      InstallerCommandLineOptions* options = InstallerCommandLineOptions::GetInstance());
  InstallerEngine(const InstallerEngine&) = delete;
  InstallerEngine& operator=(const InstallerEngine&) = delete;
  ~InstallerEngine() override;

  // Freezes and attaches |settings| (complete, and alive until the run has
  // ended) and posts the run. Returns at once.
  void Run(Settings* settings);

  void AddObserver(InstallerObserver* observer);
  void RemoveObserver(InstallerObserver* observer);

  // kResultNotFinished until the run has ended.
  InstallerResult result() const { return result_; }

  // Ends a run that has not yet ended: no further step or retry runs,
  // everything is rolled back and the observers hear OnTerminating. A run
  // that has succeeded or failed stays as it ended.
  void Cancel();

  // For the request the elevation gets and for the finalization: the run's
  // settings and command line, and the hand-over to the package's setup.exe.
  Settings* settings() const { return settings_; }
  base::CommandLine* command_line() const { return command_line_; }
  InstallerCommandLineOptions* options() const { return options_; }
  InstallationStatusLoaderFactory status_loader_factory() const { return status_loader_factory_; }
  bool RunPackageSetup(bool post_elevated);
  void NotifyStartingNewMainProcess();
  void NotifyReturnedToPreviousMainProcess();

  // base::win::ObjectWatcher::Delegate:
  void OnObjectSignaled(HANDLE object) override;

  // InstallerStepContext:
  const RunSettings& GetSettings() const override { return run_settings_; }
  Transaction* GetTransaction() override { return &transaction_; }
  const InstallationStatus* GetExistingStatus() const override;
  base::FilePath GetVersionFolder() const override;
  base::FilePath GetPackageFolder() const override;
  base::FilePath GetInstallSubfolderPath() const override { return GetVersionFolder(); }
  base::FilePath GetInstallFolder() const override;
  base::FilePath GetSettingsInstallFolder() const override;
  InstallationStatus* GetNewStatus() override { return &new_status_; }
  const InstallationFolderDetails* GetFolderDetails() const override;
  DWORD GetOtherInstallerPid() const override { return other_installer_pid_; }
  PlaceholderResolver* GetPlaceholderResolver() override { return this; }
  bool HasTemporaryFolderPermission() const override { return undo_event_.is_valid(); }
  void BeginRegistryRecording() override { recording_registry_ = true; }
  void EndRegistryRecording() override { recording_registry_ = false; }
  void ReportImportantEvent(std::string_view name) override;
  bool IsExistingInstallation() const override;
  bool IsMinimalPackage() const override;
  bool IsRunningFromVersionFolder() const override;
  bool IsDirectUnpacking() const override;
  const TrackingBlob& GetTrackingData() const override;

  // PlaceholderValueResolver:
  std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) override;
  std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override;

  // InstallerStepSchedulerDelegate:
  void OnStepStarting(std::string_view name) override;
  void OnStepFinished(std::string_view name, int attempt, int steps_done) override;
  void OnAllStepsDone(bool success) override;

  // PackagePreparerDelegate:
  void OnTotalSteps(int count) override;
  void OnStepFinished(std::string_view name, int steps_done) override;

 private:
  enum class State { kIdle, kRunning, kSucceeded, kFailed, kCancelled };

  // The installation task and the parts it reads as.
  void RunInstallation();
  bool CheckRunAllowed();
  bool WatchInterruption();
  bool MakeFolderWritable(bool* stop);
  bool ObtainWriteAccess(bool admin, bool* stop);
  bool SecureAllUsersFolder();
  bool RunElevatedInstead(bool* stop);
  void RememberInstallFolder();
  void RunStepsHere();
  void ApplyExperimentsOfInstallation();

  void WaitForPackage(bool post_elevated);
  void OnPackageReadySignaled();
  bool HoldPackageFolder(InstallerError* error);
  void LoosenPackageFolderHold();

  // Ends the run.
  void ReportError(InstallerResult code, std::string_view message, std::wstring_view path = {});
  void ReportError(const InstallerError& error);
  // Reports the failure that the thread's record holds: the settings check's,
  // the preparer's, the elevation's, the step scheduler's or the package
  // setup run's.
  void ReportRecordedError();
  void FinishSucceeded();
  void RollBackAndTerminate();
  void ResetRun();

  std::unique_ptr<InstallerStepScheduler> scheduler_;
  const InstallationStatusLoaderFactory status_loader_factory_;
  std::unique_ptr<InstallerEngineElevation> elevation_;
  base::CommandLine* const command_line_;
  InstallerCommandLineOptions* const options_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<SavedSecurity> saved_security_;
  Transaction transaction_;
  base::ObserverList<InstallerObserver> observers_;
  InstallationStatus new_status_{kStatusSourceGenerated};
  std::wstring uninstall_key_name_;
  Settings* settings_ = nullptr;
  RunSettings run_settings_;
  InstallerResult result_ = kResultNotFinished;
  bool recording_registry_ = false;
  base::win::ScopedHandle undo_event_;
  DWORD other_installer_pid_ = 0;
  base::win::ScopedHandle package_ready_event_;
  base::win::ObjectWatcher package_ready_watcher_;
  base::win::ScopedHandle interruption_event_;
  base::win::ObjectWatcher interruption_watcher_;
  bool post_elevated_ = false;
  std::unique_ptr<PackagePreparer> preparer_;
  // Held in place from the first use of the package folder while this run
  // works from it, then only against the clean-up of abandoned folders.
  base::win::ScopedFileHandle package_folder_hold_;
  bool package_folder_held_in_place_ = false;
  State state_ = State::kIdle;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_H_
