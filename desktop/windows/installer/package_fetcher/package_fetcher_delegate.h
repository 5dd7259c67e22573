// What the package fetcher tells the installer controller, and what it asks
// of it. Every call arrives on the controller's own thread, however deep in
// the fetcher's worker it started.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_DELEGATE_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_DELEGATE_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/callback.h"
#include "base/task/task_runner.h"
#include "desktop/windows/installer/avro_stats/fetch_record.h"

namespace installer {

// Reported in this order during one successful attempt.
enum PackageFetcherStatus {
  kFetcherStarted = 0,
  kFetcherFetchingDownloadUrl = 1,
  kFetcherDownloadUrlFetched = 2,
  kFetcherFetchingAdditionalContent = 3,
  kFetcherPackageReady = 4,
};

enum PackageFetcherErrorType {
  // The unpack folder cannot be created.
  kFetcherErrorUnpackFolder = 0,
  // The package could not be had: the network, the reply, the destination
  // file, a checksum or signature, or the copy of the running installer.
  kFetcherErrorFetch = 1,
  // The package failed its checks; the message says which.
  kFetcherErrorVersionCheck = 2,
};

class PackageFetcherDelegate {
 public:
  virtual ~PackageFetcherDelegate() = default;

  virtual void NotifyPackageFetcherStatusChanged(int status) = 0;
  // One per failed attempt; nothing more happens until the controller retries.
  virtual void NotifyPackageFetcherError(int error_type, std::string message,
                                         std::vector<FetchRecord> records) = 0;
  // The expected bytes of a download, or the number of files to unpack.
  virtual void SetTotalProgress(int total) = 0;
  virtual void SetCurrentProgress(int current) = 0;
  virtual void NotifyStalled() = 0;
};

// Runs something that needs the installer window (a proxy credentials
// dialog) on the UI thread, and posts its result back.
using UICallback = base::OnceCallback<int(HWND)>;
using UICallbackReply = base::OnceCallback<void(int)>;

class UICallbackRunner {
 public:
  virtual ~UICallbackRunner() = default;

  // Runs |callback| on the UI thread with the installer window, then posts
  // |reply| with its result to |reply_runner|.
  virtual void RunUICallbackAndPostReply(
      UICallback callback, base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
      UICallbackReply reply) = 0;
};

// How a download is coming along; the downloader calls it on its thread.
class DownloadProgressDelegate {
 public:
  virtual ~DownloadProgressDelegate() = default;

  virtual void SetTotalProgress(int total) = 0;
  virtual void SetCurrentProgress(int current) = 0;
  virtual void NotifyStalled() = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_DELEGATE_H_
