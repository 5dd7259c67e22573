// The unattended controller of --silent runs: no window, no questions. It
// makes the settings fit what the user may do (an all-users run without
// rights becomes a run for the current user), starts the backend once the
// settings are complete, and ends the process with the backend's result.
// Every run ends: a settings change that brings no new folder does not leave
// it waiting. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_SILENT_INSTALLER_CONTROLLER_H_
#define DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_SILENT_INSTALLER_CONTROLLER_H_

#include <memory>

#include "base/memory/weak_ptr.h"
#include "desktop/windows/installer/controllers/installer_controller.h"

namespace installer {

class SilentInstallerController : public InstallerController {
 public:
  SilentInstallerController(std::unique_ptr<InstallerRunner> runner, Settings* settings);
  ~SilentInstallerController() override;

  InstallerResult Start(PayloadManager* payload_manager, const base::FilePath& download_folder,
                        base::OnceClosure quit) override;

  // UICallbackRunner: nothing can be shown, so the fetcher hears "cancelled".
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override;

  // PackageFetcherDelegate:
  void NotifyPackageFetcherStatusChanged(int status) override;
  void NotifyPackageFetcherError(int error_type, std::string message,
                                 std::vector<FetchRecord> records) override;

  // InstallerObserver:
  void OnError(int code, const std::wstring& path, const std::string& message) override;
  void OnSuccess() override;
  void OnBackendProcessTerminated(const InstallerResult& result) override;

  // SettingsObserver: the settings are complete.
  void OnPathChanged() override;

 private:
  // Brings the settings to what a silent run can do. False when a new
  // folder was asked for and its details are still to come.
  bool AdjustSettingsForSilentRun();
  void RunBackend();

  bool package_ready_ = false;
  // Each adjustment is made once, so that settings which do not take it
  // cannot make the run go round in circles.
  bool switched_to_current_user_ = false;
  bool default_folder_tried_ = false;
  bool backend_started_ = false;
  base::WeakPtrFactory<SilentInstallerController> weak_factory_{this};
};

// The controller of --silent runs, owning |runner|.
std::unique_ptr<InstallerController> CreateSilentController(std::unique_ptr<InstallerRunner> runner,
                                                            Settings* settings);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_SILENT_INSTALLER_CONTROLLER_H_
