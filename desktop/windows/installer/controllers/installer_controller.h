// Drives one front-end run: obtains the package (through the package
// fetcher, or from the folder this executable lies in), hands the settings
// to the front-end runner, follows the backend through its reports and ends
// the run with a result. The base of the silent and the interactive
// controllers. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_INSTALLER_CONTROLLER_H_
#define DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_INSTALLER_CONTROLLER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/callback.h"
#include "base/files/file_path.h"
#include "desktop/windows/installer/avro_stats/fetch_record.h"
#include "desktop/windows/installer/engine/installer_observer.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"
#include "desktop/windows/installer/result/installer_result.h"
#include "desktop/windows/installer/settings/settings.h"

namespace installer {

class InstallerRunner;
class PackageFetcher;
class PrefDefaultOverridesFetcher;
class PayloadManager;

class InstallerController : public UICallbackRunner,
                            public PackageFetcherDelegate,
                            public InstallerObserver,
                            public SettingsObserver {
 public:
  // Takes ownership of |runner|; |settings| must outlive the controller.
  InstallerController(std::unique_ptr<InstallerRunner> runner, Settings* settings);
  InstallerController(const InstallerController&) = delete;
  InstallerController& operator=(const InstallerController&) = delete;
  ~InstallerController() override;

  // Without |payload_manager| (a run inside an unpacked package) the package
  // is the folder of this executable; else the fetcher gets it into
  // |download_folder|. |quit| ends the run loop once the run is over. 0 when
  // the run has started.
  virtual InstallerResult Start(PayloadManager* payload_manager,
                                const base::FilePath& download_folder, base::OnceClosure quit);

  // 0, the error the backend or the fetcher reported, the backend's exit
  // result, or kResultNotFinished when nothing ended the run.
  InstallerResult result() const { return result_; }
  const std::string& error_message() const { return error_message_; }

  // The package and the preference overrides are in place: the backend may
  // go on.
  virtual void OnTrackingDataActionsDone();

  // PackageFetcherDelegate:
  void NotifyPackageFetcherStatusChanged(int status) override {}
  void NotifyPackageFetcherError(int error_type, std::string message,
                                 std::vector<FetchRecord> records) override;
  void SetTotalProgress(int total) override {}
  void SetCurrentProgress(int current) override {}
  void NotifyStalled() override {}

  // InstallerObserver:
  void OnStepStarting(std::string_view name) override;
  void OnStepFinished(std::string_view name, int attempts, int steps_done) override;
  void OnError(int code, const std::wstring& path, const std::string& message) override;
  void OnSuccess() override;
  void OnBackendProcessTerminated(const InstallerResult& result) override;

  // SettingsObserver: the user's statistics choice governs the traffic.
  void OnSettingsChanged() override;
  void OnLanguageChanged() override;
  void OnPathChanged() override;

 protected:
  // Ends the run: the fetcher goes, the runner stops, the closing
  // statistics are delivered and then the quit closure runs. Later calls
  // only log.
  void Terminate();
  // Tells the statistics how this run was launched.
  void RecordControllerLaunched();
  void StartPrefOverridesFetch();
  void FixDownloadableResources();
  // With the minimal package wanted, tells the fetcher which packs the
  // settings' language and the monitors need.
  void SetNeededResourcesForLanguage();
  void OnFetcherError(int error_type, const std::string& message, std::vector<FetchRecord> records);
  void OnInstallerError(int code, const std::wstring& path, const std::string& message);
  void OnInstallerSuccess();

  Settings* settings() const { return settings_; }
  InstallerRunner* runner() const { return runner_.get(); }
  PackageFetcher* fetcher() const { return fetcher_.get(); }
  bool terminated() const { return terminated_; }
  // The run's tracking data as it stood at Start.
  const std::string& tracking_data() const { return tracking_data_; }

 private:
  // Whether a step is one of those the statistics leave out.
  static bool IsStepReported(std::string_view name);

  Settings* const settings_;
  std::string tracking_data_;
  std::string payload_type_;
  std::string error_message_;
  std::vector<FetchRecord> fetch_records_;
  bool without_fetcher_ = false;
  base::OnceClosure quit_;
  std::unique_ptr<PackageFetcher> fetcher_;
  std::unique_ptr<InstallerRunner> runner_;
  std::unique_ptr<PrefDefaultOverridesFetcher> pref_overrides_fetcher_;
  bool terminated_ = false;
  InstallerResult result_ = kResultNotFinished;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_CONTROLLERS_INSTALLER_CONTROLLER_H_
