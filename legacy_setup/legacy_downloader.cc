#include "legacy_setup/legacy_downloader.h"

#include <algorithm>
#include <optional>

#include "common_win32/host_allow_list.h"
#include "common_win32/retry_policy.h"

namespace legacy_setup {
namespace {

constexpr wchar_t kUserAgent[] = L"Tarna NetInstaller/XP";
constexpr DWORD kChunkSize = 1024;
// Far above any installer the redirector serves: a server that never stops
// sending must not fill the disk.
constexpr uint64_t kMaxDownloadBytes = 256ull << 20;
// A server that goes silent must not hold the download for ever: a request
// that outlasts one of these fails with ERROR_INTERNET_TIMEOUT, which is
// retried like any other connection problem.
constexpr DWORD kTimeoutOptions[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                     INTERNET_OPTION_RECEIVE_TIMEOUT};
constexpr DWORD kTimeoutMs = 30000;

constexpr DWORD kHttpOk = 200;
constexpr DWORD kHttpPartialContent = 206;
constexpr DWORD kHttpProxyAuthenticationRequired = 407;
constexpr DWORD kServerBusyStatuses[] = {502, 503, 504};

// Connection problems that another attempt may get past.
constexpr DWORD kSendErrors[] = {
    ERROR_INTERNET_TIMEOUT,          ERROR_INTERNET_NAME_NOT_RESOLVED,
    ERROR_INTERNET_CANNOT_CONNECT,   ERROR_INTERNET_CONNECTION_ABORTED,
    ERROR_INTERNET_CONNECTION_RESET, ERROR_HTTP_INVALID_SERVER_RESPONSE};
// A transfer cut while reading, or stalled, is resumed from where it
// stopped.
constexpr DWORD kReadErrors[] = {ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_NAME_NOT_RESOLVED,
                                 ERROR_INTERNET_CONNECTION_ABORTED,
                                 ERROR_INTERNET_CONNECTION_RESET};

template <size_t N>
bool IsOneOf(DWORD value, const DWORD (&table)[N]) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

std::optional<DWORD> QueryNumber(HINTERNET request, DWORD what) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (!HttpQueryInfoW(request, what | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr))
    return std::nullopt;
  return value;
}

std::optional<std::wstring> QueryText(HINTERNET request, DWORD what) {
  DWORD size = 0;
  HttpQueryInfoW(request, what, nullptr, &size, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!HttpQueryInfoW(request, what, text.data(), &size, nullptr)) return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

// The first byte that a 206 answer carries: "bytes FIRST-LAST/TOTAL".
std::optional<uint64_t> RangeStart(HINTERNET request) {
  std::optional<std::wstring> range = QueryText(request, HTTP_QUERY_CONTENT_RANGE);
  constexpr std::wstring_view kUnit = L"bytes ";
  if (!range || !range->starts_with(kUnit)) return std::nullopt;
  uint64_t start = 0;
  size_t i = kUnit.size();
  if (i >= range->size() || !iswdigit((*range)[i])) return std::nullopt;
  for (; i < range->size() && iswdigit((*range)[i]); ++i) start = start * 10 + ((*range)[i] - L'0');
  return i < range->size() && (*range)[i] == L'-' ? std::optional(start) : std::nullopt;
}

// Set on the session for its connections and again on each request, which
// not every WinINet takes over from its session.
bool SetTimeouts(HINTERNET handle) {
  for (DWORD option : kTimeoutOptions) {
    DWORD value = kTimeoutMs;
    if (!InternetSetOptionW(handle, option, &value, sizeof(value))) return false;
  }
  return true;
}

}  // namespace

LegacyDownloader::LegacyDownloader(ThreadMessagePump* pump, HWND parent_window,
                                   LegacyProgressObserver* observer)
    : pump_(pump), parent_window_(parent_window), observer_(observer) {
  pump_->AddHandler(this);
}

LegacyDownloader::~LegacyDownloader() {
  CloseAll();
  pump_->RemoveHandler(this);
}

void LegacyDownloader::SetAllowedHostSuffixes(std::vector<std::wstring> suffixes) {
  allowed_host_suffixes_ = std::move(suffixes);
}

bool LegacyDownloader::Start(const std::wstring& url, const std::wstring& target) {
  url_ = url;
  file_.reset(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  total_ = received_ = furthest_ = 0;
  session_.reset(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session_ || !SetTimeouts(session_.get()) || !ConnectToStart()) return false;
  // The first request goes out at once: with nothing there to answer it the
  // bootstrap ends now rather than waiting out retries for a server that
  // was never there.
  DWORD error = 0;
  if (!OpenAndSendRequest(&error)) return false;
  state_ = State::kResponseDue;
  return pump_->PostDelayed(0, kDownloadStepMessage, this, 0);
}

bool LegacyDownloader::ConnectToStart() {
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url_, &parts) || !common_win32::IsWebScheme(parts.scheme) ||
      parts.host.empty() || !common_win32::IsHostAllowed(parts.host, allowed_host_suffixes_)) {
    return false;
  }
  return Connect(url_, std::move(parts));
}

bool LegacyDownloader::Connect(const std::wstring& url, common_win32::UrlParts parts) {
  request_.reset();
  connection_.reset(InternetConnectW(session_.get(), parts.host.c_str(), parts.port, nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0,
                                     reinterpret_cast<DWORD_PTR>(this)));
  request_url_ = url;
  request_parts_ = std::move(parts);
  if (request_parts_.path.empty()) request_parts_.path = L"/";
  return connection_.is_valid();
}

void LegacyDownloader::OnMessage(const MSG* message) {
  if (message->message != kDownloadStepMessage) return;
  switch (state_) {
    case State::kRequestDue:
      SendRequest();
      break;
    case State::kResponseDue:
      CheckResponse();
      break;
    case State::kReading:
      ReadChunk();
      break;
    case State::kIdle:
    case State::kFailed:
    case State::kDone:
      break;
  }
}

void LegacyDownloader::SendRequest() {
  DWORD error = 0;
  if (!OpenAndSendRequest(&error)) return IsOneOf(error, kSendErrors) ? Retry() : Fail();
  CheckResponse();
}

bool LegacyDownloader::OpenAndSendRequest(DWORD* error) {
  *error = 0;
  if (!request_) {
    // Redirects are followed here rather than by WinINet, so that every
    // target is checked by the shared rule before it is contacted.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES;
    if (request_parts_.scheme == common_win32::UrlScheme::kHttps) flags |= INTERNET_FLAG_SECURE;
    request_.reset(HttpOpenRequestW(connection_.get(), L"GET", request_parts_.path.c_str(),
                                    L"HTTP/1.1", nullptr, nullptr, flags,
                                    reinterpret_cast<DWORD_PTR>(this)));
    if (!request_ || !SetTimeouts(request_.get())) return false;
  }
  std::wstring headers;
  if (received_ > 0) headers = L"Range: bytes=" + std::to_wstring(received_) + L"-";
  if (!HttpSendRequestW(request_.get(), headers.empty() ? nullptr : headers.c_str(),
                        static_cast<DWORD>(headers.size()), nullptr, 0)) {
    *error = GetLastError();
    request_.reset();
    return false;
  }
  return true;
}

// Only a 200 or 206 answer has a body worth keeping; anything else is
// retried, followed or refused without reading a byte of it.
void LegacyDownloader::CheckResponse() {
  std::optional<DWORD> status = QueryNumber(request_.get(), HTTP_QUERY_STATUS_CODE);
  if (!status) return Fail();
  if (*status == kHttpOk) {
    // The whole file, also when a part of it was asked for. Starting again
    // is a failed attempt: a server that always does so, with a length it
    // never delivers, must not be asked again for ever.
    if (received_ > 0 && (!CountAttempt() || !StartOver())) return Fail();
    total_ = QueryNumber(request_.get(), HTTP_QUERY_CONTENT_LENGTH).value_or(0);
    if (total_ > kMaxDownloadBytes) return Fail();
    observer_->OnTotal(total_);
  } else if (*status == kHttpPartialContent) {
    if (RangeStart(request_.get()) != received_) return Fail();
  } else if (*status == kHttpProxyAuthenticationRequired) {
    return AskForProxyCredentials();
  } else if (common_win32::IsRedirectStatus(*status)) {
    return FollowRedirect();
  } else if (IsOneOf(*status, kServerBusyStatuses)) {
    return Retry();
  } else {
    return Fail();
  }
  redirects_ = 0;
  received_in_response_ = 0;
  state_ = State::kReading;
  PostStep(0);
}

bool LegacyDownloader::StartOver() {
  received_ = 0;
  LARGE_INTEGER start = {};
  return SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) && SetEndOfFile(file_.get());
}

void LegacyDownloader::ReadChunk() {
  BYTE buffer[kChunkSize];
  DWORD read = 0;
  if (!InternetReadFile(request_.get(), buffer, sizeof(buffer), &read)) {
    if (!IsOneOf(GetLastError(), kReadErrors)) return Fail();
    read = 0;  // Cut: resume below.
  } else if (read == 0 && received_ >= total_) {
    return Finish();
  }
  if (read == 0) {
    // A cut transfer resumes at once while it makes progress; one that
    // brought nothing counts as a failed attempt, so a server that never
    // delivers cannot keep the download going for ever.
    return received_in_response_ > 0 ? Resend(0) : Retry();
  }
  if (received_ + read > kMaxDownloadBytes) return Fail();
  DWORD written = 0;
  if (!WriteFile(file_.get(), buffer, read, &written, nullptr) || written != read) return Fail();
  received_ += read;
  received_in_response_ += read;
  // Only bytes not had before are progress; fetching the same ones again
  // after a restart does not wipe out the attempts that led to it.
  if (received_ > furthest_) {
    furthest_ = received_;
    retry_count_ = 0;
  }
  observer_->OnProgress(received_);
  PostStep(0);
}

void LegacyDownloader::FollowRedirect() {
  common_win32::Redirect redirect = common_win32::CheckRedirect(
      request_url_, QueryText(request_.get(), HTTP_QUERY_LOCATION).value_or(L""),
      allowed_host_suffixes_, redirects_);
  // Nothing is sent to a refused target, and nothing it sent would be run.
  if (redirect.verdict != common_win32::RedirectVerdict::kFollow) return Fail();
  ++redirects_;
  if (!Connect(redirect.url, std::move(redirect.parts))) return Fail();
  state_ = State::kRequestDue;
  PostStep(0);
}

void LegacyDownloader::AskForProxyCredentials() {
  DWORD choice =
      InternetErrorDlg(parent_window_, request_.get(), ERROR_INTERNET_INCORRECT_PASSWORD,
                       FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                           FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                       nullptr);
  if (choice != ERROR_INTERNET_FORCE_RETRY) return Fail();
  // The credentials belong to this request handle: send it again after
  // draining the refusal.
  BYTE buffer[kChunkSize];
  DWORD read = 0;
  while (InternetReadFile(request_.get(), buffer, sizeof(buffer), &read) && read > 0) {
  }
  state_ = State::kRequestDue;
  PostStep(0);
}

void LegacyDownloader::Resend(DWORD delay_ms) {
  state_ = State::kRequestDue;
  redirects_ = 0;
  if (!ConnectToStart()) return Fail();
  PostStep(delay_ms);
}

bool LegacyDownloader::CountAttempt() {
  if (retry_count_ > 1) observer_->OnRetry();
  if (retry_count_ > common_win32::kBootstrapRetryLimit) return false;
  ++retry_count_;
  return true;
}

void LegacyDownloader::Retry() {
  if (!CountAttempt()) return Fail();
  Resend(static_cast<DWORD>(std::chrono::milliseconds(common_win32::kRetryDelay).count()));
}

void LegacyDownloader::Finish() {
  retry_count_ = 0;
  state_ = State::kDone;
  CloseAll();
  PostQuitMessage(0);
}

void LegacyDownloader::Fail() {
  state_ = State::kFailed;
  CloseAll();
  PostQuitMessage(1);
}

void LegacyDownloader::CloseAll() {
  request_.reset();
  connection_.reset();
  session_.reset();
  file_.reset();
}

void LegacyDownloader::PostStep(DWORD delay_ms) {
  if (!pump_->PostDelayed(delay_ms, kDownloadStepMessage, this, 0)) Fail();
}

}  // namespace legacy_setup
