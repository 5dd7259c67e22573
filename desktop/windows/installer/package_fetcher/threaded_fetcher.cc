#include "desktop/windows/installer/package_fetcher/threaded_fetcher.h"

#include <utility>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread_task_runner_handle.h"
#include "common_win32/retry_policy.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/checksum_checker/checksum_checker.h"
#include "desktop/windows/installer/package_fetcher/download_service.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/package_fetcher/download_url_reply.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_ui_proxy.h"
#include "desktop/windows/installer/package_fetcher/payload_manager.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/wininet/fetch_statistics.h"
#include "desktop/windows/installer/wininet/response_writer.h"
#include "desktop/windows/installer/wininet/wininet_downloader.h"

namespace installer {
namespace {

// The retry rule: six attempts in all, but only three once 4 MiB were
// received (a large download that keeps failing will not get better) or
// once the service answered three times that it has nothing for us.
constexpr uint32_t kHttpNoContent = 204;

}  // namespace

ThreadedFetcher::ThreadedFetcher(StampedFolderName download_folder, HeldFolder companion_folder,
                                 std::unique_ptr<PackageFetcherParts> parts,
                                 UICallbackRunner* ui_runner, PackageFetcherDelegate* delegate,
                                 PayloadManager* payload_manager, int architecture,
                                 std::string tracking_blob)
    : proxy_(std::make_shared<PackageFetcherUIProxy>(base::ThreadTaskRunnerHandle::Get(), delegate,
                                                     ui_runner)),
      payload_manager_(payload_manager),
      download_folder_(std::move(download_folder)),
      companion_folder_(std::move(companion_folder)),
      parts_(std::move(parts)),
      architecture_(architecture),
      tracking_blob_(std::move(tracking_blob)) {
  worker_.Start();
  worker_.task_runner()->PostTask([this] {
    downloader_ = std::make_unique<WininetDownloader>(proxy_.get(), proxy_.get());
    InstallerError::CreateForCurrentThread();
  });
}

ThreadedFetcher::~ThreadedFetcher() {
  LOG(INFO) << "Terminating the package fetcher";
  proxy_->ClearDelegates();
  worker_.task_runner()->PostTask([this] { CleanUpOnWorker(); });
  worker_.Stop();
}

void ThreadedFetcher::CleanUpOnWorker() {
  if (downloader_->state() != kDownloaderFailed) downloader_->Stop();
  for (HeldFolder& folder : unpack_folders_) folder.Delete();
  if (!companion_folder_.empty()) companion_folder_.Delete();
  attempt_weak_factory_.InvalidateWeakPtrs();
  downloader_.reset();
  InstallerError::DestroyForCurrentThread();
}

void ThreadedFetcher::RunOnWorker(base::OnceClosure task) {
  if (worker_.task_runner()->RunsTasksInCurrentSequence()) {
    std::move(task).Run();
  } else {
    worker_.task_runner()->PostTask(std::move(task));
  }
}

void ThreadedFetcher::PostStep(base::OnceCallback<void(ThreadedFetcher*)> step) {
  worker_.task_runner()->PostTask(
      [self = attempt_weak_factory_.GetWeakPtr(), step = std::move(step)]() mutable {
        if (self) std::move(step).Run(self.get());
      });
}

void ThreadedFetcher::Restart() {
  RunOnWorker([this] {
    attempt_weak_factory_.InvalidateWeakPtrs();
    downloader_->Stop();
    Start();
  });
}

void ThreadedFetcher::RestartWithDownloadableResources(std::vector<std::string> names) {
  RunOnWorker([this, names = std::move(names)]() mutable {
    needed_resources_ = std::move(names);
    attempt_weak_factory_.InvalidateWeakPtrs();
    downloader_->Stop();
    Start();
  });
}

void ThreadedFetcher::SetNeededDownloadableResources(std::vector<std::string> names) {
  RunOnWorker([this, names = std::move(names)]() mutable { needed_resources_ = std::move(names); });
}

void ThreadedFetcher::StartWithDelay(base::TimeDelta delay) {
  // The delayed start is a step like any other, so that a Restart meanwhile
  // does not lead to two attempts at once.
  RunOnWorker([this, delay] {
    worker_.task_runner()->PostDelayedTask(
        [self = attempt_weak_factory_.GetWeakPtr()] {
          if (self) self->Start();
        },
        delay);
  });
}

void ThreadedFetcher::SetSkipPrimaryPackage() {
  RunOnWorker([this] { skip_primary_package_ = true; });
}

bool ThreadedFetcher::CanRetry() const {
  std::lock_guard<std::mutex> hold(lock_);
  int limit = common_win32::kFetchAttempts;
  if (total_downloaded_bytes_ >= common_win32::kLargeFetchBytes)
    limit = common_win32::kFetchAttemptsAfterLargeDownload;
  else if (http_no_content_count_ >= common_win32::kNoContentAnswersToGiveUp)
    limit = common_win32::kFetchAttemptsAfterNoContent;
  return attempt_count_ < limit;
}

base::FilePath ThreadedFetcher::GetUnpackFolder() const {
  std::lock_guard<std::mutex> hold(lock_);
  return unpack_folder_;
}

void ThreadedFetcher::Start() {
  LOG(INFO) << "Starting the package fetcher";
  package_verified_ = false;
  ReportStatus(kFetcherStarted);

  if (!unpack_folders_.empty() && !unpack_folders_.back().Delete())
    LOG(WARNING) << "Unable to delete " << unpack_folders_.back().path().AsUTF8Unsafe();

  if (!CreateUnpackFolder())
    return ReportLocalError("Could not create unpacking folder", kFetcherErrorUnpackFolder);

  switch (payload_manager_->GetPayloadType()) {
    case kPayloadFullPackage:
      return TakeEmbeddedPackage();
    case kPayloadCorrupted:
      // Start-up tells the user before any fetcher runs; should one run all
      // the same, nothing is fetched on behalf of a damaged executable.
      return ReportLocalError("The installer executable is corrupted", kFetcherErrorFetch);
    default:
      return PostStep([](ThreadedFetcher* self) { self->FetchDownloadUrl(); });
  }
}

bool ThreadedFetcher::CreateUnpackFolder() {
  int attempt;
  {
    std::lock_guard<std::mutex> hold(lock_);
    attempt = attempt_count_;
  }
  const base::FilePath folder = download_folder_.CreateUnique(std::to_wstring(attempt));
  if (folder.empty()) return false;
  unpack_folders_.emplace_back(folder);
  std::lock_guard<std::mutex> hold(lock_);
  unpack_folder_ = folder;
  return true;
}

void ThreadedFetcher::TakeEmbeddedPackage() {
  const base::FilePath package = GetUnpackFolder().Append(kPackageFileName);
  // A package cut short by a full disk would otherwise pass: the embedded
  // package is not checked again.
  if (!payload_manager_->WritePayloadToFile(package))
    return ReportLocalError("Cannot write the embedded package", kFetcherErrorFetch);
  PostStep([package](ThreadedFetcher* self) { self->CheckVersion(package); });
}

bool ThreadedFetcher::StartDownload(const std::wstring& url, std::string body,
                                    base::OnceCallback<void(ThreadedFetcher*)> done,
                                    std::unique_ptr<ResponseWriter> writer,
                                    std::unique_ptr<DownloadObserver> observer) {
  // The completion belongs to this attempt: a restart drops it.
  base::OnceClosure completion = [self = attempt_weak_factory_.GetWeakPtr(),
                                  done = std::move(done)]() mutable {
    if (self) std::move(done).Run(self.get());
  };
  if (!downloader_->StartDownload(url, std::move(body), std::move(completion), std::move(writer),
                                  std::move(observer))) {
    return false;
  }
  last_download_counted_ = false;
  return true;
}

void ThreadedFetcher::FetchDownloadUrl() {
  LOG(INFO) << "Preparing to fetch the download URL";
  last_status_ = kFetcherFetchingDownloadUrl;
  ReportStatus(kFetcherFetchingDownloadUrl);
  downloader_->set_allowed_hosts(GetDownloadServiceHosts());
  const std::wstring url = BuildDownloadUrlRequestUrl(*base::CommandLine::ForCurrentProcess(),
                                                      architecture_, needed_resources_);
  LOG(INFO) << "Fetching the download URL";
  RecordStatsEvent<FetchingDownloadUrlEvent>(kStatsLevelDefault);
  if (!StartDownload(
          url, tracking_blob_, [](ThreadedFetcher* self) { self->OnDownloadUrlFetched(); },
          std::make_unique<StringResponseWriter>(&reply_),
          std::make_unique<SingleFetchStatistics>())) {
    ReportNetworkError("Failed starting fetching the download URL");
  }
}

void ThreadedFetcher::OnDownloadUrlFetched() {
  if (downloader_->state() != kDownloaderCompleted) {
    return ReportNetworkError(
        base::StringPrintf("Failed fetching the download URL with state %d", downloader_->state()));
  }
  last_status_ = kFetcherDownloadUrlFetched;
  ReportStatus(kFetcherDownloadUrlFetched);
  VLOG(1) << "Parsing the fetched URL";
  parsed_reply_ = base::JSONReader::Read(reply_);
  if (!parsed_reply_) return ReportReplyError("Invalid JSON");
  if (!parsed_reply_->is_dict()) return ReportReplyError("Content is not a dictionary");

  components_ =
      SelectComponents(parsed_reply_->GetDict(), !companion_folder_.empty(), needed_resources_);
  AddTestResources();
  if (skip_primary_package_) return StartAdditionalFiles();
  FetchPrimaryPackage();
}

void ThreadedFetcher::FetchPrimaryPackage() {
  PrimaryPackage package;
  InstallerError error;
  const bool minimal_wanted =
      !needed_resources_.empty() && AllNeededResourcesOffered(components_, needed_resources_);
  if (!ChoosePrimaryPackage(parsed_reply_->GetDict(), minimal_wanted, &package, &error))
    return ReportReplyError(error.message);
  minimal_package_ = package.minimal;

  LOG(INFO) << "Preparing to fetch the installer";
  auto writer = std::make_unique<FileResponseWriter>();
  if (!writer->Open(GetUnpackFolder().Append(kPackageFileName))) {
    return ReportLocalError("Failed initializing the file to use as download destination",
                            kFetcherErrorFetch);
  }
  RecordStatsEvent<FetchingPrimaryPackageEvent>(base::Excerpt(package.url),
                                                downloader_->GetFetchRecords(), kStatsLevelDefault);
  // The service chose the package; it may come from any host.
  downloader_->set_allowed_hosts({});
  if (!StartDownload(
          base::UTF8ToWide(package.url), std::string(),
          [checksum = package.checksum](ThreadedFetcher* self) {
            self->VerifyChecksumAndSignature(checksum);
          },
          std::move(writer), std::make_unique<ChunkedFetchStatistics>())) {
    ReportNetworkError("Failed starting downloading the Tarna package");
  }
}

void ThreadedFetcher::VerifyChecksumAndSignature(const std::string& expected_checksum) {
  RecordStatsEvent<PrimaryPackageFetchedEvent>(downloader_->GetFetchRecords(), kStatsLevelDefault);
  if (downloader_->state() != kDownloaderCompleted) {
    return ReportNetworkError(base::StringPrintf(
        "Failed downloading the Tarna package with state %d", downloader_->state()));
  }
  const base::FilePath package = GetUnpackFolder().Append(kPackageFileName);
  std::string actual;
  int length = 0;
  if (!CheckChecksum(package, expected_checksum, nullptr, &actual, &length)) {
    return ReportLocalError(
        base::StringPrintf(
            "Checksum incorrect for the downloaded package, actual %s, expected %s, file length %u",
            actual.c_str(), base::Excerpt(expected_checksum).c_str(),
            static_cast<unsigned>(length)),
        kFetcherErrorFetch);
  }
  RecordStatsEvent<ChecksumVerifiedEvent>(kStatsLevelDefault);
  if (!IsDownloadSignatureAccepted(package))
    return ReportLocalError("Signature incorrect for the downloaded package", kFetcherErrorFetch);
  RecordStatsEvent<SignatureVerifiedEvent>(kStatsLevelDefault);
  PostStep([package](ThreadedFetcher* self) { self->CheckVersion(package); });
}

void ThreadedFetcher::CheckVersion(const base::FilePath& package) {
  if (!parts_->CheckMainComponentVersion(package, *payload_manager_)) return OnVersionCheckFailed();
  parts_->WriteServerTrackingData(GetUnpackFolder(), tracking_blob_);
  package_verified_ = true;
  PostStep([](ThreadedFetcher* self) { self->WriteWelcomeUrlPref(); });
}

void ThreadedFetcher::OnVersionCheckFailed() {
  ReportLocalError(GetInstallerError().message, kFetcherErrorVersionCheck);
}

void ThreadedFetcher::OnPackageReady() {
  CountLastDownload();
  LOG(INFO) << "Package ready.";
  RecordStatsEvent<PackageReadyEvent>(kStatsLevelDefault);
  if (skip_primary_package_ && !CopySetupToUnpackFolder())
    return ReportLocalError("Unable to copy setup.exe to download dir", kFetcherErrorFetch);
  // Last of all, so that a folder with the marker is complete: the backend
  // finds its package folder by it, the one with only additional content
  // too.
  if ((package_verified_ || skip_primary_package_) && !parts_->WriteReadyMarker(GetUnpackFolder()))
    return OnVersionCheckFailed();
  last_status_ = kFetcherPackageReady;
  ReportStatus(kFetcherPackageReady);
}

bool ThreadedFetcher::CopySetupToUnpackFolder() {
  base::FilePath executable;
  return base::PathService::Get(base::FILE_EXE, &executable) &&
         base::CopyFile(executable, GetUnpackFolder().Append(kSetupFileName));
}

void ThreadedFetcher::ReportStatus(int status) {
  proxy_->NotifyPackageFetcherStatusChanged(status);
}

void ThreadedFetcher::ReportLocalError(const std::string& message, int type) {
  LOG(ERROR) << message;
  RecordStatsEvent<PackageFetcherLocalErrorEvent>(message, kStatsLevelDefault);
  ReportError(type, message, {});
}

void ThreadedFetcher::CountLastDownload() {
  // An attempt that ends before it downloads anything must not count the
  // previous attempt's download again.
  if (std::exchange(last_download_counted_, true)) return;
  std::lock_guard<std::mutex> hold(lock_);
  total_downloaded_bytes_ += static_cast<int32_t>(downloader_->received_bytes());
  if (downloader_->last_http_status() == kHttpNoContent) ++http_no_content_count_;
}

void ThreadedFetcher::ReportNetworkError(const std::string& message) {
  const std::string text = message + "\n" + downloader_->GetErrorText();
  LOG(ERROR) << text;
  RecordStatsEvent<PackageFetcherNetworkErrorEvent>(text, downloader_->GetFetchRecords(),
                                                    kStatsLevelDefault);
  ReportError(kFetcherErrorFetch, text, downloader_->GetFetchRecords());
}

void ThreadedFetcher::ReportReplyError(const std::string& message) {
  const std::string text = "Failed parsing json reply: " + message + " " + base::Excerpt(reply_);
  LOG(ERROR) << text;
  RecordStatsEvent<ErrorEvent>(text, kStatsLevelDefault);
  ReportError(kFetcherErrorFetch, text, {});
}

void ThreadedFetcher::ReportError(int type, std::string message, std::vector<FetchRecord> records) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++attempt_count_;
  }
  CountLastDownload();
  proxy_->NotifyPackageFetcherError(type, std::move(message), std::move(records));
}

}  // namespace installer
