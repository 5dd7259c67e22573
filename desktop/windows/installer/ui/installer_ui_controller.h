// The controller of an interactive run: one installer window per user logon,
// the Accept that starts the backend, the error page with its Try again and
// its offer of the full installer, the quiet switch to a current-user
// installation when elevation failed, and the fetcher's requests for UI
// work. Lives on the UI thread of the front end for the whole run; the run
// loop ends once Finish has delivered the closing statistics.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_UI_CONTROLLER_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_UI_CONTROLLER_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/controllers/installer_controller.h"
#include "desktop/windows/installer/runner/install_progress_observer.h"
#include "desktop/windows/installer/ui/installer_window.h"

// <windows.h> makes CreateWindow a macro for CreateWindowW, which would
// rename the controller's own operation; nothing that includes this header
// creates windows with the bare name.
#undef CreateWindow

namespace installer {

class InstallProgressRelay;
class ProgressCalculator;

// The name of the lock file that marks the logon's installer window, in the
// temporary folder. It holds the thread id of the window's thread.
inline constexpr wchar_t kInstallerUILockFileName[] = L"tarna_installer_ui.lck";

// An error waiting to be shown on the error page.
struct PendingUIError {
  int string_id = 0;    // the localised message; 0 when the code has none
  std::wstring path;    // fills "$1" of the message
  std::string message;  // for the log and the statistics
  bool from_fetcher = false;
};

class InstallerUIController : public InstallerWindowObserver,
                              public InstallerController,
                              public InstallProgressObserver {
 public:
  // Owns |runner| and |progress|; |relay| and |settings| must outlive the
  // controller.
  InstallerUIController(std::unique_ptr<InstallerRunner> runner,
                        std::unique_ptr<ProgressCalculator> progress, InstallProgressRelay* relay,
                        Settings* settings);
  ~InstallerUIController() override;

  // kResultAnotherUiRunning, with the other window brought forward, when
  // another installer window of this logon is open.
  InstallerResult Start(PayloadManager* payload_manager, const base::FilePath& download_folder,
                        base::OnceClosure quit) override;

  // InstallerWindowObserver:
  void OnAccept() override;
  void OnCancel() override;
  void OnRetry() override;
  void OnGetFullPackage() override;

  // The window of the run; none when it cannot be made, which ends the run.
  virtual std::unique_ptr<InstallerWindow> CreateWindow();

  // The package and the preference overrides are in place.
  void OnTrackingDataActionsDone() override;

  // UICallbackRunner: runs at once while the backend runs, waits for Accept
  // before it, and answers ERROR_CANCELLED once the run has ended.
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override;

  // PackageFetcherDelegate:
  void NotifyPackageFetcherStatusChanged(int status) override;
  void NotifyPackageFetcherError(int error_type, std::string message,
                                 std::vector<FetchRecord> records) override;
  void SetTotalProgress(int total) override;
  void SetCurrentProgress(int current) override;

  // InstallerObserver:
  void OnError(int code, const std::wstring& path, const std::string& message) override;
  void OnBackendProcessTerminated(const InstallerResult& result) override;

  // SettingsObserver: new folder details are known.
  void OnPathChanged() override;

  // InstallProgressObserver. OnEnteringPhase also stands for the
  // InstallerObserver operation of that name, which the front-end runner
  // never calls: phases reach the front end through the relay only.
  void OnEnteringPhase(int phase) override;
  void OnTotalSteps(int total) override {}
  void OnStepsDone(int steps_done) override {}

 protected:
  InstallerWindow* window() const { return window_.get(); }

 private:
  // The thread id of the window's thread of the logon: this thread's once
  // the lock is had, another's when its window is open (an id of no thread
  // when the lock's mutex stays held past a bounded wait), 0 when nobody can
  // tell.
  DWORD AcquireUILock();
  void InitializeUI();
  // Records the error and stops the backend; HandlePendingError shows it.
  void ReportError(PendingUIError error);
  void HandlePendingError();
  // True when the error was a refused elevation and the installation goes
  // on for the current user instead.
  bool OfferCurrentUserInstall();
  void DownloadFullPackage();
  void DoRunUICallbackAndPostReply(UICallback callback,
                                   base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                   UICallbackReply reply);
  // Ends the run: nothing posted earlier runs after it.
  void Finish();
  void PostOnAccept();

  std::unique_ptr<ProgressCalculator> progress_;
  InstallProgressRelay* const relay_;
  base::OnceClosure pending_fetcher_request_;
  bool accepted_ = false;
  std::optional<PendingUIError> pending_error_;
  bool error_shown_before_ = false;
  bool accept_requested_ = false;
  bool initial_settings_sent_ = false;
  bool package_will_be_downloaded_ = false;
  bool fetcher_gave_up_ = false;
  base::win::ScopedFileHandle ui_lock_file_;
  std::unique_ptr<InstallerWindow> window_;
  base::WeakPtrFactory<InstallerUIController> weak_factory_{this};
};

// The controller of interactive runs, owning |runner| and |progress|.
std::unique_ptr<InstallerController> CreateUIController(
    std::unique_ptr<InstallerRunner> runner, std::unique_ptr<ProgressCalculator> progress,
    InstallProgressRelay* relay, Settings* settings);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_UI_CONTROLLER_H_
