// Downloads one URL at a time over HTTP or HTTPS with asynchronous WinINet,
// on the thread that made it. A connection that breaks is resumed with a
// byte range; a server that keeps failing is retried after a delay, a
// bounded number of times, and one that stalls is timed out and counts as a
// lost connection. A download ends within a bounded time, whatever the
// server does. Hosts outside the allow-list are refused; redirects are
// followed here by the shared rule, each target checked before anything is
// sent to it. Nothing goes to WinINet's cache or its cookies. The bytes go
// to a ResponseWriter, what happens to a DownloadObserver, and the end to
// one completion callback, after which the owner reads the state.
//
// WinINet calls back on threads of its own; those callbacks only copy what
// they are given and post it to this object's thread, bound to a weak
// pointer, so a stopped or destroyed downloader hears nothing more.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_WININET_DOWNLOADER_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_WININET_DOWNLOADER_H_

#include <windows.h>

#include <wininet.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/task_runner.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_internet_handle.h"
#include "common_win32/redirect_rule.h"
#include "common_win32/retry_policy.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"
#include "desktop/windows/installer/wininet/download_observer.h"
#include "desktop/windows/installer/wininet/response_writer.h"

namespace installer {

enum DownloaderState {
  kDownloaderIdle = 0,
  kDownloaderRequestSent = 1,
  kDownloaderReceiving = 2,
  kDownloaderStopped = 3,
  kDownloaderFailed = 4,
  kDownloaderCompleted = 5,
};

class WininetDownloader {
 public:
  // |ui_runner| must not be null; |progress| may be. Both must outlive this
  // object.
  WininetDownloader(UICallbackRunner* ui_runner, DownloadProgressDelegate* progress);
  WininetDownloader(const WininetDownloader&) = delete;
  WininetDownloader& operator=(const WininetDownloader&) = delete;
  virtual ~WininetDownloader();

  // True: a request is under way, and |done| will run exactly once, after
  // the state became failed or completed (never after Stop). False: nothing
  // was started, |done| will not run, and GetErrorText says why.
  bool StartDownload(const std::wstring& url, std::string body, base::OnceClosure done,
                     std::unique_ptr<ResponseWriter> writer,
                     std::unique_ptr<DownloadObserver> observer);
  // Abandons the download; the completion callback does not run.
  void Stop();

  // The error lines since the last StartDownload, each ending in "\n". Any
  // thread.
  std::string GetErrorText() const;
  std::vector<FetchRecord> GetFetchRecords() const;

  // Set between downloads. Empty allows every host.
  void set_allowed_hosts(std::vector<std::wstring> hosts) { allowed_hosts_ = std::move(hosts); }
  // Retries go on until the retry count passes |limit| (so |limit| + 1 of
  // them; common_win32::kDownloadRetryLimit unless set).
  void set_retry_limit(int limit) { retry_limit_ = limit; }

  DownloaderState state() const { return state_; }
  uint32_t received_bytes() const { return received_bytes_; }
  uint32_t last_http_status() const { return last_http_status_; }
  int retry_count() const { return retry_count_; }

 private:
  struct RequestContext;
  struct ConnectionContext;

  static void CALLBACK RequestStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                             void* info, DWORD info_length);
  static void CALLBACK ConnectionStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                                void* info, DWORD info_length);
  // Runs on a thread of the timer queue once a stall window has passed.
  static void CALLBACK StallTimerCallback(void* request_context, BOOLEAN timer_fired);
  // Posts |task| to the downloader that |context| belongs to, to run only
  // while that request is still the current one.
  static void PostToDownloader(const RequestContext& context,
                               base::OnceCallback<void(WininetDownloader*)> task);

  // Opens the session and the connection to the host of |parts|.
  bool Connect(const common_win32::UrlParts& parts);
  bool OpenAndSendRequest(const common_win32::UrlParts& url, const std::wstring& extra_headers);
  // A request that brings too little in a stall window is timed out, as a
  // loss of connectivity.
  void WatchForStall();
  void CheckForStall();

  void OnRequestComplete(DWORD error);
  bool OnInitialResponse();
  bool CheckRangeAnswer();
  void ReadLoop();
  void ResumeAfterShortRequest(DWORD error);
  void CheckRetriesAndResume(DWORD error);
  void Resume();
  void FollowRedirect(DWORD status);
  // Fails the download once it has run for kMaxDownloadTime; true then.
  bool FailIfOverdue();
  void AskForProxyLogin();
  void OnProxyLoginResult(int result);

  void Complete();
  void Fail();
  void Close();
  // Closes the request, the connection and, once WinINet has let go of the
  // connection, the session.
  void CloseSession();
  void CloseRequest();
  void JoinTerminationThread();

  void AddError(const std::string& text);
  void AddSystemError(const std::string& text, DWORD system_error);

  DownloaderState state_ = kDownloaderIdle;

  base::win::ScopedInternetHandle session_;
  // Closed by Close, with the termination thread waiting until WinINet has
  // let it go before the session goes too.
  HINTERNET connection_ = nullptr;
  ConnectionContext* connection_context_ = nullptr;
  HINTERNET request_ = nullptr;
  // Owned by the request handle: freed when WinINet reports it closing, the
  // last thing it says about that handle.
  RequestContext* request_context_ = nullptr;
  // Tells a current request's notifications from those of one closed before.
  uint64_t request_id_ = 0;
  // The extra headers the current request was sent with, for a redirect.
  std::wstring request_headers_;
  base::win::ScopedTimerQueueTimer stall_timer_;
  // Every byte the server sent, kept or skipped: a line that delivers is
  // not stalled, whatever the bytes are for.
  uint64_t bytes_arrived_ = 0;
  uint64_t stall_window_start_bytes_ = 0;
  // On the task runner's clock.
  base::TimeTicks download_start_;

  std::wstring url_;
  std::string body_;
  std::vector<std::wstring> allowed_hosts_;
  std::unique_ptr<ResponseWriter> writer_;
  std::unique_ptr<DownloadObserver> observer_;

  uint32_t expected_size_ = 0;
  uint32_t received_bytes_ = 0;
  // What had been received when the current request was sent: a request
  // that ends with no more than that brought nothing.
  uint32_t request_start_bytes_ = 0;
  // Bytes of the current answer that were received before: a server that
  // ignores the range sends the whole resource again.
  uint32_t bytes_to_skip_ = 0;
  uint32_t last_http_status_ = 0;

  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<base::Thread> termination_thread_;
  UICallbackRunner* const ui_runner_;
  DownloadProgressDelegate* const progress_;
  base::OnceClosure done_;

  mutable std::mutex error_lock_;
  std::string error_text_;

  int retry_count_ = 0;
  // The retry count when the current request was sent.
  int retry_count_at_send_ = 0;
  int retry_limit_ = common_win32::kDownloadRetryLimit;
  // Redirects followed since an answer last brought bytes.
  int redirect_count_ = 0;
  // Answers in a row that ended short without bringing a byte.
  int fruitless_answers_ = 0;

  base::WeakPtrFactory<WininetDownloader> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_WININET_DOWNLOADER_H_
