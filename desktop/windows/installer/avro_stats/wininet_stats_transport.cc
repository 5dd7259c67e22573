#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/internet_timeouts.h"
#include "base/win/scoped_handle.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/result/installer_names.h"

namespace installer {

namespace {

constexpr wchar_t kPostVerb[] = L"POST";
constexpr wchar_t kHttpVersion[] = L"HTTP/1.1";
// Redirects wait for the shared rule; a cookie would tie one run's
// messages to the next.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;

// How long WinINet waits to connect, to send and for each answer.
constexpr DWORD kTimeoutMs = 30'000;

// The collector answers 201 for a stored message and 403 for one it will
// never store; either way sending it again would not help.
constexpr DWORD kDeliveredStatuses[] = {201, 403};

// "Name: Value\r\n", from the build settings.
std::wstring BuildRequestHeader() {
  return base::ASCIIToWide(branding::kStatsRequestHeaderName) + L": " +
         base::ASCIIToWide(branding::kStatsRequestHeaderValue) + L"\r\n";
}

std::wstring CollectorUrl(const std::string& host, uint16_t port, const std::string& path,
                          bool secure) {
  return (secure ? L"https://" : L"http://") + base::ASCIIToWide(host) + L":" +
         std::to_wstring(port) + base::ASCIIToWide(path);
}

std::wstring QueryLocation(HINTERNET request) {
  std::wstring location(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  DWORD size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr)) return {};
  location.resize(size / sizeof(wchar_t));
  return location;
}

// One request, shared by the network thread and WinINet's threads. The
// network thread waits for |completed| no longer than the post's deadline;
// WinINet, which reads the header and the body until the request is done,
// frees the record as it closes the request, which may be long after the
// network thread stopped waiting for it.
struct PendingPost {
  explicit PendingPost(const std::string& body)
      : header(BuildRequestHeader()),
        body(body),
        completed(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  const std::wstring header;
  std::string body;
  base::win::ScopedHandle completed;
  std::atomic<bool> sent{false};
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD) {
  auto* post = reinterpret_cast<PendingPost*>(context);
  if (!post) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    post->sent = result->dwResult != 0;
    ::SetEvent(post->completed.get());
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    delete post;  // WinINet's last word on the request.
  }
}

// Sends |request| and waits for the answer's headers until |deadline|.
// Asynchronously: a WinINet call blocked on a collector that answers a byte
// at a time is not always freed by closing its request (under Wine it is
// not), so nothing here blocks in one.
bool SendBefore(HINTERNET request, PendingPost* post, base::TimeTicks deadline) {
  if (::HttpSendRequestW(request, post->header.c_str(), static_cast<DWORD>(post->header.size()),
                         post->body.data(), static_cast<DWORD>(post->body.size()))) {
    return true;
  }
  if (::GetLastError() != ERROR_IO_PENDING) return false;
  const DWORD wait = base::ToWaitMilliseconds(deadline, base::TimeTicksNow());
  if (::WaitForSingleObject(post->completed.get(), wait) != WAIT_OBJECT_0) {
    LOG(WARNING) << "The statistics request timed out";
    return false;
  }
  return post->sent;
}

}  // namespace

WinInetStatsTransport::WinInetStatsTransport(const std::string& host, uint16_t port,
                                             const std::string& path, bool secure,
                                             base::TimeDelta deadline)
    : url_(CollectorUrl(host, port, path, secure)),
      allowed_hosts_(branding::GetCollectorHosts(base::ASCIIToWide(host))),
      deadline_(deadline) {}

WinInetStatsTransport::~WinInetStatsTransport() = default;

void WinInetStatsTransport::Open() {
  const std::wstring agent = base::UTF8ToWide(FormatWithProductName("%s installer", false));
  session_.reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_ASYNC));
  if (session_.is_valid()) base::win::SetInternetTimeouts(session_.get(), kTimeoutMs);
}

bool WinInetStatsTransport::Post(const std::string& body) {
  if (!session_.is_valid()) return false;
  const base::TimeTicks deadline = base::DeadlineAfter(deadline_);
  std::wstring url = url_;
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url, &parts)) return false;
  for (int followed = 0;; ++followed) {
    DWORD status = 0;
    std::wstring location;
    if (!PostOnce(parts, body, deadline, &status, &location)) return false;
    if (std::find(std::begin(kDeliveredStatuses), std::end(kDeliveredStatuses), status) !=
        std::end(kDeliveredStatuses)) {
      return true;
    }
    // Only a redirect that takes the message along can deliver it.
    if (!common_win32::IsRedirectStatus(status) || !common_win32::RedirectKeepsMethod(status))
      return false;
    common_win32::Redirect redirect =
        common_win32::CheckRedirect(url, location, allowed_hosts_, followed);
    if (redirect.verdict != common_win32::RedirectVerdict::kFollow) {
      LOG(WARNING) << "Statistics: " << common_win32::RedirectRefusalText(redirect.verdict) << " "
                   << base::Excerpt(base::WideToUTF8(redirect.url));
      return false;
    }
    url = std::move(redirect.url);
    parts = std::move(redirect.parts);
  }
}

bool WinInetStatsTransport::PostOnce(const common_win32::UrlParts& parts, const std::string& body,
                                     base::TimeTicks deadline, DWORD* status,
                                     std::wstring* location) {
  base::win::ScopedInternetHandle connection(::InternetConnectW(session_.get(), parts.host.c_str(),
                                                                parts.port, nullptr, nullptr,
                                                                INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.is_valid()) return false;
  auto post = std::make_unique<PendingPost>(body);
  if (!post->completed.is_valid()) return false;
  const DWORD flags =
      kRequestFlags | (parts.scheme == common_win32::UrlScheme::kHttps ? INTERNET_FLAG_SECURE : 0);
  base::win::ScopedInternetHandle request(
      ::HttpOpenRequestW(connection.get(), kPostVerb, parts.path.c_str(), kHttpVersion, nullptr,
                         nullptr, flags, reinterpret_cast<DWORD_PTR>(post.get())));
  if (!request.is_valid()) return false;
  // From here WinINet owns the record: it frees it as it closes the request.
  if (::InternetSetStatusCallbackW(request.get(), &OnRequestStatus) ==
      INTERNET_INVALID_STATUS_CALLBACK) {
    return false;
  }
  PendingPost* const pending = post.release();

  base::win::SetInternetTimeouts(request.get(), kTimeoutMs);
  if (!SendBefore(request.get(), pending, deadline)) return false;
  DWORD status_size = sizeof(*status);
  if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, status,
                        &status_size, nullptr)) {
    return false;
  }
  if (common_win32::IsRedirectStatus(*status)) *location = QueryLocation(request.get());
  return true;
}

}  // namespace installer
