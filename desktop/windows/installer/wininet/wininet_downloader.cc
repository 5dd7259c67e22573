#include "desktop/windows/installer/wininet/wininet_downloader.h"

#include <algorithm>
#include <utility>

#include "base/lazy_instance.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread_local_storage.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/win/internet_timeouts.h"
#include "base/win/windows_version.h"
#include "common_win32/host_allow_list.h"
#include "desktop/common/branding/build_info.h"

namespace installer {
namespace {

constexpr DWORD kReadBufferSize = 1024;

// Far above any real package, and well inside the 32-bit byte counts: a
// server that never stops sending is cut off here.
constexpr uint32_t kMaxResponseBytes = 1u << 30;

// How long WinINet waits to connect, to send and for each answer.
constexpr DWORD kRequestTimeoutMs = 30'000;
// A request that brings fewer bytes than this in one stall window is as
// good as stalled: a server that sends a byte now and then never trips the
// receive time-out, which restarts with each byte.
constexpr DWORD kStallWindowMs = 30'000;
constexpr uint32_t kMinBytesPerStallWindow = 4096;

constexpr DWORD kHttpOk = 200;
constexpr DWORD kHttpPartialContent = 206;
constexpr DWORD kHttpProxyAuthenticationRequired = 407;
constexpr DWORD kHttpBadGateway = 502;
constexpr DWORD kHttpServiceUnavailable = 503;
constexpr DWORD kHttpGatewayTimeout = 504;

// Request completions that say the network, not the server, let us down.
constexpr DWORD kConnectivityErrors[] = {
    ERROR_INTERNET_TIMEOUT,          ERROR_INTERNET_NAME_NOT_RESOLVED,
    ERROR_INTERNET_CANNOT_CONNECT,   ERROR_INTERNET_CONNECTION_ABORTED,
    ERROR_INTERNET_CONNECTION_RESET, ERROR_HTTP_INVALID_SERVER_RESPONSE,
};
// Reads that broke off because the connection went.
constexpr DWORD kInterruptedReadErrors[] = {
    ERROR_INTERNET_TIMEOUT,
    ERROR_INTERNET_NAME_NOT_RESOLVED,
    ERROR_INTERNET_CONNECTION_ABORTED,
    ERROR_INTERNET_CONNECTION_RESET,
};

// The headers of every answer that a report keeps.
constexpr const wchar_t* kReportedHeaders[] = {L"Date", L"Server", L"X-Served-By",
                                               L"Content-Length"};

constexpr DWORD kProxyDialogFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS |
                                    FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                    FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;
// What the credentials dialog answers when the user has given them.
constexpr int kProxyDialogRetry = ERROR_INTERNET_FORCE_RETRY;

// Before Vista, WinINet may never report the connection closed; the session
// is then closed after this long regardless.
constexpr base::TimeDelta kLegacyCloseWait = std::chrono::seconds(5);

template <size_t N>
bool IsOneOf(DWORD value, const DWORD (&table)[N]) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

std::wstring UserAgent() {
  return L"Tarna NetInstaller/" + base::UTF8ToWide(branding::GetProductVersion());
}

// The downloader whose read call is running on this thread, for WinINet
// notifications that arrive inside that call without their context.
base::LazyInstance<base::ThreadLocalStorage::Slot>::Leaky g_current_downloader;

// Status texts come as the callback's character type on some systems and as
// ANSI on others; a second byte of zero tells which.
std::wstring StatusText(const void* info, DWORD length) {
  if (!info || length == 0) return {};
  const char* bytes = static_cast<const char*>(info);
  if (length >= 2 && bytes[1] == '\0') {
    std::wstring text(static_cast<const wchar_t*>(info), length / sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
  }
  std::string text(bytes, length);
  return base::UTF8ToWide(text.substr(0, text.find('\0')));
}

// Reads a header of the current answer, |name| for HTTP_QUERY_CUSTOM;
// empty when it is absent.
std::wstring QueryHeader(HINTERNET request, DWORD query, const wchar_t* name = L"") {
  std::wstring buffer(64, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::copy_n(name, wcslen(name) + 1, buffer.begin());
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::HttpQueryInfoW(request, query, buffer.data(), &size, nullptr)) {
      buffer.resize(size / sizeof(wchar_t));
      return buffer;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.resize(std::max<size_t>(size / sizeof(wchar_t) + 1, wcslen(name) + 1));
  }
  return {};
}

std::wstring QueryCustomHeader(HINTERNET request, const wchar_t* name) {
  return QueryHeader(request, HTTP_QUERY_CUSTOM, name);
}

}  // namespace

// What WinINet's threads may touch of one request. It lives as long as the
// request handle does, so a notification or a read that WinINet finishes
// after the downloader moved on writes into memory that is still there.
struct WininetDownloader::RequestContext {
  base::scoped_refptr<base::SingleThreadTaskRunner> task_runner;
  base::WeakPtr<WininetDownloader> downloader;
  uint64_t request_id = 0;
  char buffer[kReadBufferSize];
  DWORD bytes_read = 0;
};

// What the connection's closing notification needs: the handle it waits
// for and the event the termination thread waits on. Freed by that
// notification, the last one for the handle.
struct WininetDownloader::ConnectionContext {
  std::mutex lock;
  HINTERNET closing = nullptr;
  std::shared_ptr<base::WaitableEvent> closed = std::make_shared<base::WaitableEvent>(
      base::WaitableEvent::ResetPolicy::MANUAL, base::WaitableEvent::InitialState::NOT_SIGNALED);
};

WininetDownloader::WininetDownloader(UICallbackRunner* ui_runner,
                                     DownloadProgressDelegate* progress)
    : task_runner_(base::ThreadTaskRunnerHandle::Get()),
      ui_runner_(ui_runner),
      progress_(progress) {
  CHECK(ui_runner_);
}

WininetDownloader::~WininetDownloader() {
  weak_factory_.InvalidateWeakPtrs();
  Close();
  JoinTerminationThread();
}

bool WininetDownloader::StartDownload(const std::wstring& url, std::string body,
                                      base::OnceClosure done,
                                      std::unique_ptr<ResponseWriter> writer,
                                      std::unique_ptr<DownloadObserver> observer) {
  CHECK(writer && observer);
  LOG(INFO) << "Starting download from " << base::Excerpt(url);
  // Nothing of an earlier download, such as a resume still waiting, may
  // reach this one.
  weak_factory_.InvalidateWeakPtrs();
  {
    std::lock_guard<std::mutex> hold(error_lock_);
    error_text_.clear();
  }
  writer_ = std::move(writer);
  observer_ = std::move(observer);
  done_ = std::move(done);
  url_ = url;
  last_http_status_ = 0;
  // Each download has resumes of its own: one that used them up must not
  // leave the next download failing at its first error.
  retry_count_ = 0;

  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url_, &parts) || parts.host.empty()) {
    AddError(base::StringPrintf("Could not parse URL %s", base::Excerpt(url_).c_str()));
    Close();
    return false;
  }
  if (!common_win32::IsHostAllowed(parts.host, allowed_hosts_)) {
    AddError(base::StringPrintf("Domain disallowed %s", base::WideToUTF8(parts.host).c_str()));
    Close();
    return false;
  }
  expected_size_ = 0;
  received_bytes_ = 0;
  bytes_to_skip_ = 0;
  bytes_arrived_ = 0;
  redirect_count_ = 0;
  fruitless_answers_ = 0;
  download_start_ = task_runner_->NowTicks();
  body_ = std::move(body);
  if (!Connect(parts)) {
    Close();
    return false;
  }
  if (!OpenAndSendRequest(parts, std::wstring())) {
    AddError("Could not send Request");
    Close();
    return false;
  }
  state_ = kDownloaderRequestSent;
  return true;
}

bool WininetDownloader::Connect(const common_win32::UrlParts& parts) {
  if (termination_thread_) {
    VLOG(1) << "Waiting for previous WinINET invocation to terminate.";
    JoinTerminationThread();
  }
  const std::wstring user_agent = UserAgent();
  session_.reset(::InternetOpenW(user_agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_ASYNC));
  if (!session_) {
    AddSystemError(
        base::StringPrintf("InternetOpen failed for %s", base::WideToUTF8(user_agent).c_str()),
        ::GetLastError());
    return false;
  }
  base::win::SetInternetTimeouts(session_.get(), kRequestTimeoutMs);

  connection_context_ = new ConnectionContext;
  connection_ = ::InternetConnectW(session_.get(), parts.host.c_str(), parts.port, nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0,
                                   reinterpret_cast<DWORD_PTR>(connection_context_));
  if (!connection_) {
    const DWORD error = ::GetLastError();
    delete std::exchange(connection_context_, nullptr);
    AddSystemError(base::StringPrintf("InternetConnect failed for %s:%d",
                                      base::WideToUTF8(parts.host).c_str(), parts.port),
                   error);
    return false;
  }
  ::InternetSetStatusCallbackW(connection_, &ConnectionStatusCallback);
  return true;
}

bool WininetDownloader::OpenAndSendRequest(const common_win32::UrlParts& url,
                                           const std::wstring& extra_headers) {
  // A request inherits its parent's callback when it is made; it gets one
  // of its own instead.
  ::InternetSetStatusCallbackW(connection_, nullptr);
  auto context = std::make_unique<RequestContext>();
  context->task_runner = task_runner_;
  context->downloader = weak_factory_.GetWeakPtr();
  context->request_id = ++request_id_;
  // A package left in the user's cache would be a copy that outlives the
  // installer, and a cookie a server set would follow the user about;
  // redirects wait for the shared rule (FollowRedirect).
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT |
                      (url.scheme == common_win32::UrlScheme::kHttps ? INTERNET_FLAG_SECURE : 0);
  const bool no_body = body_.empty();
  request_ =
      ::HttpOpenRequestW(connection_, no_body ? L"GET" : L"POST", url.path.c_str(), L"HTTP/1.1",
                         nullptr, nullptr, flags, reinterpret_cast<DWORD_PTR>(context.get()));
  const std::string request_text = base::StringPrintf(
      "%s:%d%s, scheme %d, payload empty %d", base::WideToUTF8(url.host).c_str(), url.port,
      base::WideToUTF8(url.path).c_str(), static_cast<int>(url.scheme), no_body ? 1 : 0);
  if (!request_) {
    AddSystemError("HttpOpenRequest failed for " + request_text, ::GetLastError());
    ::InternetSetStatusCallbackW(connection_, &ConnectionStatusCallback);
    return false;
  }
  request_context_ = context.release();
  base::win::SetInternetTimeouts(request_, kRequestTimeoutMs);
  ::InternetSetStatusCallbackW(connection_, &ConnectionStatusCallback);
  ::InternetSetStatusCallbackW(request_, &RequestStatusCallback);

  request_start_bytes_ = received_bytes_;
  retry_count_at_send_ = retry_count_;
  request_headers_ = extra_headers;
  const BOOL sent = ::HttpSendRequestW(
      request_, extra_headers.empty() ? nullptr : extra_headers.c_str(),
      extra_headers.empty() ? 0 : static_cast<DWORD>(-1),
      no_body ? nullptr : const_cast<char*>(body_.data()), static_cast<DWORD>(body_.size()));
  if (!sent && ::GetLastError() != ERROR_IO_PENDING) {
    AddSystemError("HttpSendRequest failed for " + request_text, ::GetLastError());
    return false;
  }
  observer_->OnRequestStarted(static_cast<int>(received_bytes_));
  WatchForStall();
  return true;
}

// static
void CALLBACK WininetDownloader::StallTimerCallback(void* context_value, BOOLEAN) {
  PostToDownloader(*static_cast<RequestContext*>(context_value),
                   [](WininetDownloader* self) { self->CheckForStall(); });
}

void WininetDownloader::WatchForStall() {
  stall_window_start_bytes_ = bytes_arrived_;
  // The timer goes before the request handle, whose context it is given.
  if (!::CreateTimerQueueTimer(stall_timer_.Receive(), nullptr, &StallTimerCallback,
                               request_context_, kStallWindowMs, kStallWindowMs,
                               WT_EXECUTEDEFAULT)) {
    PLOG(WARNING) << "Cannot watch the request for stalls";
  }
}

void WininetDownloader::CheckForStall() {
  if (FailIfOverdue()) return;
  const uint64_t arrived = bytes_arrived_ - stall_window_start_bytes_;
  stall_window_start_bytes_ = bytes_arrived_;
  if (arrived >= kMinBytesPerStallWindow) return;
  LOG(WARNING) << "Request timed out: " << arrived << " bytes in " << kStallWindowMs / 1000
               << " seconds";
  // What trickled in does not make the request a success that would set
  // the count of failed ones back.
  retry_count_ = retry_count_at_send_;
  CloseRequest();
  OnRequestComplete(ERROR_INTERNET_TIMEOUT);
}

// static
void WininetDownloader::PostToDownloader(const RequestContext& context,
                                         base::OnceCallback<void(WininetDownloader*)> task) {
  context.task_runner->PostNonNestableTask(
      [downloader = context.downloader, id = context.request_id, task = std::move(task)]() mutable {
        if (downloader && downloader->request_id_ == id && downloader->request_context_)
          std::move(task).Run(downloader.get());
      });
}

// static
void CALLBACK WininetDownloader::RequestStatusCallback(HINTERNET handle, DWORD_PTR context_value,
                                                       DWORD status, void* info,
                                                       DWORD info_length) {
  auto* context = reinterpret_cast<RequestContext*>(context_value);
  if (!context) {
    // Only a notification from inside our own read call can be placed.
    auto* current = static_cast<WininetDownloader*>(g_current_downloader.Get().Get());
    if (!current || !current->request_context_) return;
    context = current->request_context_;
    PostToDownloader(*context,
                     [](WininetDownloader* self) { self->observer_->OnNullRequestContext(); });
  }
  switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
      PostToDownloader(*context, [address = base::WideToUTF8(StatusText(info, info_length))](
                                     WininetDownloader* self) mutable {
        self->observer_->OnConnectedToServer(std::move(address));
      });
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE: {
      const DWORD error = static_cast<const INTERNET_ASYNC_RESULT*>(info)->dwError;
      PostToDownloader(*context,
                       [error](WininetDownloader* self) { self->OnRequestComplete(error); });
      break;
    }
    case INTERNET_STATUS_HANDLE_CLOSING:
      if (context_value) delete context;
      break;
    default:
      break;
  }
}

// static
void CALLBACK WininetDownloader::ConnectionStatusCallback(HINTERNET handle, DWORD_PTR context_value,
                                                          DWORD status, void* info,
                                                          DWORD info_length) {
  auto* context = reinterpret_cast<ConnectionContext*>(context_value);
  if (status != INTERNET_STATUS_HANDLE_CLOSING || !context || !info) return;
  {
    std::lock_guard<std::mutex> hold(context->lock);
    if (context->closing != *static_cast<HINTERNET*>(info)) return;
    context->closing = nullptr;
  }
  VLOG(1) << "Wininet request cancelled. unregistering the callback.";
  ::InternetSetStatusCallbackW(handle, nullptr);
  context->closed->Signal();
  delete context;
}

void WininetDownloader::OnRequestComplete(DWORD error) {
  observer_->OnWininetError(error);
  if (IsOneOf(error, kConnectivityErrors)) {
    PLOG_WITH_ERROR(WARNING, error)
        << "Request completed with an error indicating connectivity issues";
    return CheckRetriesAndResume(error);
  }
  if (error != ERROR_SUCCESS) {
    AddError(base::StringPrintf("Request completed with an unexpected error: %lu", error));
    return Fail();
  }
  if (state_ == kDownloaderRequestSent) {
    if (OnInitialResponse()) ReadLoop();
  } else if (state_ == kDownloaderReceiving) {
    ReadLoop();
  }
}

bool WininetDownloader::OnInitialResponse() {
  LOG(INFO) << "Initial request completion";
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!::HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
    AddSystemError("Could not obtain HTTP response code", ::GetLastError());
    Fail();
    return false;
  }
  last_http_status_ = status;
  observer_->OnHttpStatus(status);
  for (const wchar_t* header : kReportedHeaders)
    observer_->OnResponseHeader(
        header, base::UTF8ToWide(base::Excerpt(QueryCustomHeader(request_, header))));

  switch (status) {
    case kHttpOk: {
      DWORD length = 0;
      size = sizeof(length);
      if (::HttpQueryInfoW(request_, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length,
                           &size, nullptr)) {
        expected_size_ = length;
        LOG(INFO) << "Expected total size: " << expected_size_;
      } else {
        LOG(INFO) << "Could not get Content-Length from response";
        expected_size_ = 0;
      }
      if (progress_) progress_->SetTotalProgress(static_cast<int>(expected_size_));
      // A server that ignores the range sends the resource from its start;
      // what was written already is not written again.
      bytes_to_skip_ = request_start_bytes_;
      state_ = kDownloaderReceiving;
      return true;
    }
    case kHttpPartialContent:
      if (!CheckRangeAnswer()) {
        Fail();
        return false;
      }
      bytes_to_skip_ = 0;
      state_ = kDownloaderReceiving;
      return true;
    case kHttpProxyAuthenticationRequired:
      LOG(WARNING) << "Request completed with a proxy authentication request";
      observer_->OnProxyLoginNeeded();
      AskForProxyLogin();
      return false;
    case kHttpBadGateway:
    case kHttpServiceUnavailable:
    case kHttpGatewayTimeout:
      LOG(WARNING) << "Download failed with " << status << " error";
      CheckRetriesAndResume(status);
      return false;
    default:
      if (common_win32::IsRedirectStatus(status)) {
        FollowRedirect(status);
        return false;
      }
      AddError(base::StringPrintf("Request completed with an unexpected HTTP status %lu", status));
      Fail();
      return false;
  }
}

// A partial answer is appended only when it starts at the byte asked for.
bool WininetDownloader::CheckRangeAnswer() {
  const std::wstring range = QueryCustomHeader(request_, L"Content-Range");
  constexpr std::wstring_view kUnit = L"bytes ";
  const size_t dash = range.find(L'-');
  unsigned start = 0;
  if (range.starts_with(kUnit) && dash != std::wstring::npos &&
      base::StringToUint(std::wstring_view(range).substr(kUnit.size(), dash - kUnit.size()),
                         &start) &&
      start == request_start_bytes_) {
    return true;
  }
  AddError(base::StringPrintf("Partial answer \"%s\" does not start at byte %u",
                              base::Excerpt(range).c_str(), request_start_bytes_));
  return false;
}

void WininetDownloader::ReadLoop() {
  for (;;) {
    RequestContext* context = request_context_;
    DWORD count = std::exchange(context->bytes_read, 0);
    bytes_arrived_ += count;
    const char* data = context->buffer;
    const DWORD skipped = std::min<DWORD>(count, bytes_to_skip_);
    bytes_to_skip_ -= skipped;
    data += skipped;
    count -= skipped;
    if (count > 0) {
      if (!writer_->Write(data, static_cast<int>(count))) {
        AddError(base::StringPrintf("Failed writing the response with error %lu",
                                    writer_->last_error()));
        return Fail();
      }
      if (count > kMaxResponseBytes - received_bytes_) {
        AddError(base::StringPrintf("Response longer than %u bytes", kMaxResponseBytes));
        return Fail();
      }
      received_bytes_ += count;
      // A request that brings bytes ends the run of failed ones, and so does
      // an answer worth following.
      retry_count_ = 0;
      redirect_count_ = 0;
      fruitless_answers_ = 0;
      if (progress_) progress_->SetCurrentProgress(static_cast<int>(received_bytes_));
    }

    g_current_downloader.Get().Set(this);
    const BOOL read =
        ::InternetReadFile(request_, context->buffer, kReadBufferSize, &context->bytes_read);
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    g_current_downloader.Get().Set(nullptr);

    if (!read) {
      if (error == ERROR_INVALID_HANDLE || error == ERROR_INTERNET_OPERATION_CANCELLED) return;
      // The completion brings the bytes, which the next round writes.
      if (error == ERROR_IO_PENDING) return;
      if (IsOneOf(error, kInterruptedReadErrors)) {
        PLOG_WITH_ERROR(ERROR, error) << "Download interrupted by loss of connectivity";
        return ResumeAfterShortRequest(error);
      }
      AddError(base::StringPrintf("Download interrupted for unknown reason: %lu", error));
      return Fail();
    }
    if (context->bytes_read > 0) continue;

    LOG(INFO) << "Done reading from Internet";
    if (received_bytes_ >= expected_size_) {
      if (received_bytes_ > expected_size_)
        observer_->OnResponseTooLong(static_cast<int>(received_bytes_ - expected_size_));
      return Complete();
    }
    LOG(WARNING) << "Download completed, but we are below response size";
    return ResumeAfterShortRequest(ERROR_SUCCESS);
  }
}

// A request that brought bytes before it broke off is resumed at once. One
// that brought none is a server or network that is not getting better, and
// waits its turn like any failed request; a server that keeps answering
// short of the length it names gets only a few turns.
void WininetDownloader::ResumeAfterShortRequest(DWORD error) {
  if (received_bytes_ > request_start_bytes_) return Resume();
  if (error == ERROR_SUCCESS && ++fruitless_answers_ >= common_win32::kMaxFruitlessAnswers) {
    AddError(base::StringPrintf("%d answers in a row ended short of their length at byte %u",
                                fruitless_answers_, received_bytes_));
    return Fail();
  }
  CheckRetriesAndResume(error);
}

bool WininetDownloader::FailIfOverdue() {
  if (task_runner_->NowTicks() - download_start_ < common_win32::kMaxDownloadTime) return false;
  AddError(base::StringPrintf(
      "Download given up after %d minutes at byte %u",
      static_cast<int>(
          std::chrono::duration_cast<std::chrono::minutes>(common_win32::kMaxDownloadTime).count()),
      received_bytes_));
  Fail();
  return true;
}

void WininetDownloader::CheckRetriesAndResume(DWORD error) {
  // The request is over, and nothing is out while the retry waits: a stall
  // check or a completion of the same request that was posted meanwhile is
  // dropped, so that one failed request schedules one retry. WinINet's own
  // receive time-out and the stall watch often end a silent request in the
  // same moment.
  CloseRequest();
  if (retry_count_ > 1 && progress_) progress_->NotifyStalled();
  if (retry_count_ > retry_limit_) {
    AddError(base::StringPrintf("Number of retries exceeded, last error: %lu", error));
    return Fail();
  }
  LOG(INFO) << "Retrying " << retry_count_ << " of " << retry_limit_;
  ++retry_count_;
  task_runner_->PostDelayedTask(
      [self = weak_factory_.GetWeakPtr()] {
        if (self) self->Resume();
      },
      common_win32::kRetryDelay);
}

void WininetDownloader::Resume() {
  if (FailIfOverdue()) return;
  observer_->OnRequestEnded(static_cast<int>(received_bytes_));
  CloseRequest();
  LOG(INFO) << "Attempting download resume";
  const std::wstring range = L"Range: bytes=" + std::to_wstring(received_bytes_) + L"-";
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url_, &parts) || parts.host.empty()) {
    AddError(base::StringPrintf("Cannot parse URL on resume %s", base::Excerpt(url_).c_str()));
    return Fail();
  }
  observer_->OnRetry(retry_count_);
  if (!OpenAndSendRequest(parts, range)) {
    LOG(ERROR) << "Could not resume downloading";
    return Fail();
  }
  state_ = kDownloaderRequestSent;
}

// The target is checked before anything is sent to it, and the download
// goes on there: its resumes ask the target too.
void WininetDownloader::FollowRedirect(DWORD status) {
  LOG(INFO) << "Redirect occured";
  common_win32::Redirect redirect = common_win32::CheckRedirect(
      url_, QueryHeader(request_, HTTP_QUERY_LOCATION), allowed_hosts_, redirect_count_);
  if (redirect.verdict != common_win32::RedirectVerdict::kUnreadable)
    observer_->OnRedirect(redirect.url);
  if (redirect.verdict != common_win32::RedirectVerdict::kFollow) {
    AddError(common_win32::RedirectRefusalText(redirect.verdict) + " " +
             base::Excerpt(redirect.url));
    return Fail();
  }
  ++redirect_count_;
  if (!common_win32::RedirectKeepsMethod(status)) body_.clear();
  const common_win32::UrlParts parts = std::move(redirect.parts);
  url_ = std::move(redirect.url);
  observer_->OnRequestEnded(static_cast<int>(received_bytes_));
  // The target may be another host: a connection of its own.
  CloseSession();
  if (!Connect(parts) || !OpenAndSendRequest(parts, request_headers_)) {
    AddError("Could not send Request");
    return Fail();
  }
}

void WininetDownloader::AskForProxyLogin() {
  // The user takes the time they need.
  stall_timer_.reset();
  HINTERNET request = request_;
  ui_runner_->RunUICallbackAndPostReply(
      [request](HWND window) -> int {
        return static_cast<int>(::InternetErrorDlg(
            window, request, ERROR_INTERNET_INCORRECT_PASSWORD, kProxyDialogFlags, nullptr));
      },
      task_runner_,
      [self = weak_factory_.GetWeakPtr()](int result) {
        if (self) self->OnProxyLoginResult(result);
      });
}

void WininetDownloader::OnProxyLoginResult(int result) {
  observer_->OnProxyLoginResult(static_cast<DWORD>(result));
  if (result == kProxyDialogRetry) {
    LOG(INFO) << "Logged in to proxy - resuming download";
    return Resume();
  }
  if (result == ERROR_SUCCESS || result == ERROR_CANCELLED) {
    AddError("The user cancelled the prompt for proxy credentials");
  } else {
    AddError("Failed to obtain credentials for proxy");
  }
  Fail();
}

void WininetDownloader::Complete() {
  retry_count_ = 0;
  Close();
  LOG(INFO) << "Download completed";
  state_ = kDownloaderCompleted;
  if (done_) std::move(done_).Run();
}

void WininetDownloader::Fail() {
  LOG(ERROR) << "Download failed";
  Close();
  state_ = kDownloaderFailed;
  if (done_) std::move(done_).Run();
}

void WininetDownloader::CloseRequest() {
  stall_timer_.reset();
  // The context stays with the handle until WinINet reports it closing.
  request_context_ = nullptr;
  if (request_) ::InternetCloseHandle(std::exchange(request_, nullptr));
}

void WininetDownloader::Close() {
  // Also when nothing was sent, so that the owner may delete the file.
  if (writer_) writer_->Close();
  if (!session_ && !connection_ && !request_) return;
  LOG(INFO) << "Closing download session";
  if (observer_) observer_->OnRequestEnded(static_cast<int>(received_bytes_));
  CloseSession();
}

void WininetDownloader::CloseSession() {
  CloseRequest();
  if (connection_) {
    std::shared_ptr<base::WaitableEvent> closed = connection_context_->closed;
    {
      std::lock_guard<std::mutex> hold(connection_context_->lock);
      connection_context_->closing = connection_;
    }
    connection_context_ = nullptr;
    ::InternetCloseHandle(std::exchange(connection_, nullptr));
    // WinINet lets go of the connection on its own threads; the session may
    // only be closed after that.
    JoinTerminationThread();
    termination_thread_ = std::make_unique<base::Thread>("Wininet Termination");
    termination_thread_->Start();
    termination_thread_->task_runner()->PostTask(
        [session = std::move(session_), closed = std::move(closed)]() mutable {
          if (base::win::GetVersion() < base::win::VERSION_VISTA) {
            closed->TimedWait(kLegacyCloseWait);
          } else {
            LOG(INFO) << "Waiting for WinINET to finish";
            closed->Wait();
          }
          session.reset();
          closed->Reset();
        });
  } else if (!termination_thread_) {
    session_.reset();
  }
}

void WininetDownloader::JoinTerminationThread() {
  if (!termination_thread_) return;
  termination_thread_->Stop();
  termination_thread_.reset();
}

void WininetDownloader::Stop() {
  LOG(INFO) << "Stopping the download";
  weak_factory_.InvalidateWeakPtrs();
  Close();
  JoinTerminationThread();
  done_.Reset();
  state_ = kDownloaderStopped;
}

std::string WininetDownloader::GetErrorText() const {
  std::lock_guard<std::mutex> hold(error_lock_);
  return error_text_;
}

std::vector<FetchRecord> WininetDownloader::GetFetchRecords() const {
  return observer_ ? observer_->GetFetchRecords() : std::vector<FetchRecord>();
}

void WininetDownloader::AddError(const std::string& text) {
  LOG(ERROR) << text;
  std::lock_guard<std::mutex> hold(error_lock_);
  error_text_ += text + "\n";
}

void WininetDownloader::AddSystemError(const std::string& text, DWORD system_error) {
  AddError(text + ", system error: " + std::to_string(system_error));
}

}  // namespace installer
