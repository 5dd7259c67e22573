#include "desktop/windows/installer/controllers/installer_controller.h"

#include <memory>
#include <string>
#include <utility>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/features/feature_registry.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/common/downloadable_resources.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/engine/package_preparer.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts_impl.h"
#include "desktop/windows/installer/package_fetcher/payload_manager.h"
#include "desktop/windows/installer/package_fetcher/pref_default_overrides_fetcher.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/steps/copy_file_steps.h"
#include "desktop/windows/installer/steps/package_content_steps.h"
#include "desktop/windows/installer/steps/status_entry_path.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "desktop/windows/installer/utils/display_utils.h"
#include "desktop/windows/installer/utils/file_version_utils.h"

namespace installer {

InstallerController::InstallerController(std::unique_ptr<InstallerRunner> runner,
                                         Settings* settings)
    : settings_(settings), runner_(std::move(runner)) {}

InstallerController::~InstallerController() {
  pref_overrides_fetcher_.reset();
  runner_.reset();
  fetcher_.reset();
}

InstallerResult InstallerController::Start(PayloadManager* payload_manager,
                                           const base::FilePath& download_folder,
                                           base::OnceClosure quit) {
  quit_ = std::move(quit);
  InstallerCommandLineOptions* options = InstallerCommandLineOptions::GetInstance();
  tracking_data_ = options->GetTrackingDataStore()->Serialize();
  without_fetcher_ = payload_manager == nullptr;
  payload_type_ =
      without_fetcher_ ? "none" : PayloadTypeToString(payload_manager->GetPayloadType());

  if (without_fetcher_) {
    VLOG(1) << "Initializing controller without fetcher.";
    base::FilePath exe_folder;
    base::PathService::Get(base::DIR_EXE, &exe_folder);
    options->SetPackageDir(exe_folder);
    runner_->SetPackagePaths(exe_folder, base::FilePath());
    pref_overrides_fetcher_ = std::make_unique<PrefDefaultOverridesFetcher>(this);
    return kResultSuccess;
  }
  VLOG(1) << "Initializing controller with fetcher.";
  fetcher_ = std::make_unique<PackageFetcher>(
      download_folder, std::make_unique<PackageFetcherPartsImpl>(), this, this, payload_manager,
      settings_->GetArchitecture(), settings_->GetInstallCompanion(), tracking_data_);
  SetNeededResourcesForLanguage();
  // The fetcher names its unpack folders after the package; a backend
  // started before the package is complete finds the one marked ready.
  const base::FilePath prefix = download_folder.Append(kPackageFileName);
  options->SetPackageDirPrefix(prefix);
  // The backend installs the companion from its folder once the fetcher
  // placed it there.
  runner_->SetPackagePaths(prefix, fetcher_->GetCompanionFolder());
  pref_overrides_fetcher_ = std::make_unique<PrefDefaultOverridesFetcher>(this);
  return kResultSuccess;
}

void InstallerController::RecordControllerLaunched() {
  InstallerCommandLineOptions* options = InstallerCommandLineOptions::GetInstance();
  RecordStatsEvent<ControllerLaunchedEvent>(
      payload_type_, tracking_data_, settings_->ShouldRunImmediately(), options->IsAutoupdate(),
      options->IsSilent(),
      base::WideToUTF8(base::CommandLine::ForCurrentProcess()->GetCommandLineString()),
      ArchitectureToLowerString(settings_->GetArchitecture()), kStatsLevelDefault);
}

void InstallerController::StartPrefOverridesFetch() {
  const InstallOperation operation = settings_->GetOperation();
  if (operation != InstallOperation::kInstall && operation != InstallOperation::kUpgrade) {
    OnTrackingDataActionsDone();
    return;
  }
  base::FilePath package_folder;
  if (fetcher_) {
    package_folder = fetcher_->GetUnpackFolder();
  } else {
    base::PathService::Get(base::DIR_EXE, &package_folder);
  }
  const std::string& tracking =
      tracking_data_.empty() ? settings_->GetFolderDetails().GetTrackingData() : tracking_data_;
  // The fetcher always ends in the callback; the controller owns it, so the
  // callback never outlives this object.
  pref_overrides_fetcher_->Fetch(package_folder, tracking,
                                 base::OnceClosure([this] { OnTrackingDataActionsDone(); }));
}

void InstallerController::OnTrackingDataActionsDone() {
  VLOG(2) << "Tracking data actions done: package complete.";
  runner_->OnPackageReady();
}

void InstallerController::OnLanguageChanged() { SetNeededResourcesForLanguage(); }

void InstallerController::SetNeededResourcesForLanguage() {
  // A minimal package leaves out the language and scale packs; only those
  // this machine shows are fetched with it, the rest on demand later.
  if (!fetcher_ || !base::IsFeatureEnabled(kFeatureUseMinimalPackage)) return;
  fetcher_->SetNeededDownloadableResources(
      GetRequiredResourceFiles(settings_->GetLanguage(), GetMonitorScaleIds()));
}

void InstallerController::FixDownloadableResources() {
  if (settings_->IsFetchingFolderDetails() ||
      !settings_->GetFolderDetails().IsExistingInstallation())
    return;
  // Without a fetcher the run is inside a package, which has nothing to
  // fetch the packs from.
  if (!fetcher_) return;
  const InstallationFolderDetails& details = settings_->GetFolderDetails();
  const InstallationStatus* status = details.GetStatusRecord();
  const base::FilePath version_folder =
      status
          ? ResolveStatusSubfolder(details.GetPath(), status->subfolder).value_or(details.GetPath())
          : details.GetPath();
  fetcher_->SetNeededDownloadableResources(GetMissingDownloadableResources(version_folder));
  fetcher_->SetSkipPrimaryPackage();
  fetcher_->Start();
}

void InstallerController::NotifyPackageFetcherError(int error_type, std::string message,
                                                    std::vector<FetchRecord> records) {
  OnFetcherError(error_type, message, std::move(records));
}

void InstallerController::OnFetcherError(int error_type, const std::string& message,
                                         std::vector<FetchRecord> records) {
  RecordStatsEvent<ErrorEvent>("Fetcher error", kStatsLevelDefault);
  result_ = kResultPackageFetchFailed;
  error_message_ = "Fetcher error: " + message;
  fetch_records_ = std::move(records);
  LOG(ERROR) << error_message_;
}

bool InstallerController::IsStepReported(std::string_view name) {
  return !IsCopyFileStepName(name) && !IsMoveFileStepName(name) &&
         !PackagePreparer::IsDirectUnpackingStep(name);
}

void InstallerController::OnStepStarting(std::string_view name) {
  if (!IsStepReported(name)) return;
  VLOG(2) << "Step starting: " << name;
  RecordStatsEvent<InstallerStepStartingEvent>(std::string(name), kStatsLevelDefault);
}

void InstallerController::OnStepFinished(std::string_view name, int attempts, int steps_done) {
  if (!IsStepReported(name)) return;
  VLOG(2) << "Step finished: " << name << " after " << attempts;
  RecordStatsEvent<InstallerStepFinishedEvent>(std::string(name), attempts, kStatsLevelDefault);
}

void InstallerController::OnError(int code, const std::wstring& path, const std::string& message) {
  OnInstallerError(code, path, message);
}

void InstallerController::OnSuccess() { OnInstallerSuccess(); }

void InstallerController::OnInstallerError(int code, const std::wstring& path,
                                           const std::string& message) {
  LOG(ERROR) << "Installer error: " << base::Excerpt(message);
  RecordStatsEvent<ErrorEvent>(message, kStatsLevelDefault);
  error_message_ = message;
  result_ = ReportedFailure(code);
}

void InstallerController::OnInstallerSuccess() {
  VLOG(2) << "Installer succeeded";
  result_ = kResultSuccess;
}

void InstallerController::OnSettingsChanged() {
  if (!settings_->IsFetchingFolderDetails())
    GetAvroStatsSender()->SetTrafficAllowed(settings_->GetEnableInstallerStats());
}

void InstallerController::OnPathChanged() {
  GetAvroStatsSender()->SetTrafficAllowed(settings_->GetEnableInstallerStats());
}

void InstallerController::OnBackendProcessTerminated(const InstallerResult& result) {
  // Once the run has ended its result is final: the backend that Terminate
  // stopped reports its own end while the statistics drain.
  if (terminated_) return;
  // Exit code 1 and an unknown exit code say nothing; an error the backend
  // reported over the mailslot stays.
  if (result == kResultSuccess)
    result_ = kResultSuccess;
  else if (IsConclusiveResult(result))
    result_ = result;
}

void InstallerController::Terminate() {
  LOG(INFO) << "Terminating the controller";
  if (terminated_) {
    VLOG(2) << "Controller already terminated";
    return;
  }
  terminated_ = true;
  // An overrides fetch still under way would write into a package folder
  // that goes with the fetcher, and then wake a stopped runner.
  if (pref_overrides_fetcher_) pref_overrides_fetcher_->Stop();
  fetcher_.reset();
  runner_->Stop();
  if (result_ != kResultSuccess && InstallerCommandLineOptions::GetInstance()->IsAutoupdate()) {
    RecordStatsEvent<AutoupdateFailedEvent>(
        error_message_ + ", Error type: " + std::to_string(result_), std::move(fetch_records_),
        settings_->GetSettingsSummary(), branding::GetFullVersion(), branding::GetStreamName(),
        kStatsLevelEssential);
  }
  RecordStatsEvent<ControllerQuittingEvent>(result_ == kResultSuccess, kStatsLevelDefault);
  // The run loop ends once the closing events are delivered or given up.
  GetAvroStatsSender()->SendPendingAndShutdown(quit_ ? std::move(quit_) : base::OnceClosure([] {}));
}

}  // namespace installer
