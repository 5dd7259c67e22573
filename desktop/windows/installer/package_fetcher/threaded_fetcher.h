// The core of the package fetcher. It owns the worker thread "Package fetcher
// worker" and does all its work there: every public operation may be called
// from any thread and re-posts itself to the worker. Notifications go back to
// the thread that made it through the UI proxy. Made and destroyed on the
// controller's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_THREADED_FETCHER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_THREADED_FETCHER_H_

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/callback.h"
#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "base/values.h"
#include "desktop/windows/installer/package_fetcher/held_folder.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"
#include "desktop/windows/installer/package_fetcher/stamped_folder_name.h"

namespace installer {

class PackageFetcherParts;
class PackageFetcherUIProxy;
class PayloadManager;
class DownloadObserver;
class ResponseWriter;
class WininetDownloader;

class ThreadedFetcher {
 public:
  // |download_folder| names the unpack folders, one per attempt, with the
  // attempt's number appended; |companion_folder| may be empty.
  // |payload_manager| must outlive this object.
  ThreadedFetcher(StampedFolderName download_folder, HeldFolder companion_folder,
                  std::unique_ptr<PackageFetcherParts> parts, UICallbackRunner* ui_runner,
                  PackageFetcherDelegate* delegate, PayloadManager* payload_manager,
                  int architecture, std::string tracking_blob);
  ThreadedFetcher(const ThreadedFetcher&) = delete;
  ThreadedFetcher& operator=(const ThreadedFetcher&) = delete;
  // Delivers no further notification, and removes every unpack folder made.
  ~ThreadedFetcher();

  // Drops whatever the current attempt still had to do and starts anew.
  void Restart();
  void RestartWithDownloadableResources(std::vector<std::string> names);
  void SetNeededDownloadableResources(std::vector<std::string> names);
  void StartWithDelay(base::TimeDelta delay);
  void SetSkipPrimaryPackage();
  // Whether another attempt is allowed after the failures so far.
  bool CanRetry() const;
  // The current attempt's folder; complete once status 4 was reported.
  base::FilePath GetUnpackFolder() const;

 private:
  using Step = void (ThreadedFetcher::*)();

  // Runs |step| on the worker now if called there, else posts it.
  void RunOnWorker(base::OnceClosure task);
  // Posts a step of the current attempt; Restart drops it.
  void PostStep(base::OnceCallback<void(ThreadedFetcher*)> step);

  // The steps of one attempt, on the worker.
  void Start();
  bool CreateUnpackFolder();
  void TakeEmbeddedPackage();
  void FetchDownloadUrl();
  void OnDownloadUrlFetched();
  void FetchPrimaryPackage();
  void VerifyChecksumAndSignature(const std::string& expected_checksum);
  void CheckVersion(const base::FilePath& package);
  void OnVersionCheckFailed();
  void OnPackageReady();
  bool CopySetupToUnpackFolder();

  // The additional components of the reply, one after the other
  // (threaded_fetcher_components.cc).
  void WriteWelcomeUrlPref();
  void StartAdditionalFiles();
  void DownloadAdditionalFile();
  void OnAdditionalFileFetched(const std::string& filename, int archive,
                               const std::string& checksum, const std::string& type,
                               bool local_copy);
  bool PlaceArchive(const base::FilePath& download, const base::FilePath& target_folder,
                    const std::string& type);
  void RetryAdditionalFile();
  void NextAdditionalFile();
  void AddTestResources();

  // Adds the downloader's last download to the retry rule's counters, once.
  void CountLastDownload();
  // Starts a download of this attempt; false, with the reason in the
  // downloader's error text, when it could not.
  bool StartDownload(const std::wstring& url, std::string body,
                     base::OnceCallback<void(ThreadedFetcher*)> done,
                     std::unique_ptr<ResponseWriter> writer,
                     std::unique_ptr<DownloadObserver> observer);

  void ReportStatus(int status);
  void ReportLocalError(const std::string& message, int type);
  void ReportNetworkError(const std::string& message);
  void ReportReplyError(const std::string& message);
  void ReportError(int type, std::string message, std::vector<FetchRecord> records);

  void CleanUpOnWorker();

  const std::shared_ptr<PackageFetcherUIProxy> proxy_;
  PayloadManager* const payload_manager_;

  StampedFolderName download_folder_;
  HeldFolder companion_folder_;
  std::vector<HeldFolder> unpack_folders_;
  std::unique_ptr<PackageFetcherParts> parts_;
  // Made and destroyed on the worker, whose thread it calls back on.
  std::unique_ptr<WininetDownloader> downloader_;

  // The download service's reply, as text and parsed, and the components
  // of it still to fetch.
  std::string reply_;
  std::optional<base::Value> parsed_reply_;
  base::ListValue components_;
  size_t component_position_ = 0;
  int component_retry_count_ = 0;
  // The partner and resource files placed so far, for "files_list".
  std::vector<std::string> placed_files_;
  bool minimal_package_ = false;
  // Whether the downloader's last download is in the counters already.
  bool last_download_counted_ = true;

  const int architecture_;
  const std::string tracking_blob_;
  std::vector<std::string> needed_resources_;
  bool skip_primary_package_ = false;
  // Whether the current attempt's package passed its checks, so that the
  // folder may be marked ready once everything else is in it.
  bool package_verified_ = false;
  int last_status_ = kFetcherStarted;

  // Guards the counters of the retry rule, and the unpack folder that the
  // controller's thread reads.
  mutable std::mutex lock_;
  int attempt_count_ = 0;
  int http_no_content_count_ = 0;
  int32_t total_downloaded_bytes_ = 0;
  base::FilePath unpack_folder_;

  base::Thread worker_{"Package fetcher worker"};
  // Invalidated on the worker by Restart, which so cancels the steps the
  // attempt had posted, and at shutdown.
  base::WeakPtrFactory<ThreadedFetcher> attempt_weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_THREADED_FETCHER_H_
