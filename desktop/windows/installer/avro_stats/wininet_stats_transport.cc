#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/internet_timeouts.h"
#include "base/win/scoped_handle.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/installer_names.h"

namespace installer {

namespace {

constexpr wchar_t kPostVerb[] = L"POST";
constexpr wchar_t kHttpVersion[] = L"HTTP/1.1";
// Redirects wait for the shared rule; a cookie would tie one run's
// messages to the next.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;

// How long WinINet waits to connect, to send and for each answer; and how
// long a whole post may take, so that a collector that sends its answer a
// byte at a time cannot hold the queue, and with it the installer's exit.
constexpr DWORD kTimeoutMs = 30'000;
constexpr DWORD kPostDeadlineMs = 60'000;

// Closes a request that is still running when its deadline passes, which
// makes the blocked WinINet call return with an error.
class PostDeadline {
 public:
  explicit PostDeadline(HINTERNET request) : request_(request) {
    if (!::CreateTimerQueueTimer(timer_.Receive(), nullptr, &OnDeadline, this, kPostDeadlineMs, 0,
                                 WT_EXECUTEONLYONCE)) {
      PLOG(WARNING) << "Cannot set a deadline for the statistics request";
    }
  }
  PostDeadline(const PostDeadline&) = delete;
  PostDeadline& operator=(const PostDeadline&) = delete;

  // Ends the watch; true when the deadline had closed the request already.
  bool Stop() {
    timer_.reset();
    return closed_.exchange(true);
  }

 private:
  static void CALLBACK OnDeadline(void* self_value, BOOLEAN) {
    auto* self = static_cast<PostDeadline*>(self_value);
    if (self->closed_.exchange(true)) return;
    LOG(WARNING) << "The statistics request timed out";
    ::InternetCloseHandle(self->request_);
  }

  const HINTERNET request_;
  std::atomic<bool> closed_{false};
  base::win::ScopedTimerQueueTimer timer_;
};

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

}  // namespace

WinInetStatsTransport::WinInetStatsTransport(const std::string& host, uint16_t port,
                                             const std::string& path, bool secure)
    : url_(CollectorUrl(host, port, path, secure)),
      allowed_hosts_(branding::GetCollectorHosts(base::ASCIIToWide(host))) {}

WinInetStatsTransport::~WinInetStatsTransport() = default;

void WinInetStatsTransport::Open() {
  const std::wstring agent = base::UTF8ToWide(FormatWithProductName("%s installer", false));
  session_.reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (session_.is_valid()) base::win::SetInternetTimeouts(session_.get(), kTimeoutMs);
}

bool WinInetStatsTransport::Post(const std::string& body) {
  if (!session_.is_valid()) return false;
  std::wstring url = url_;
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url, &parts)) return false;
  for (int followed = 0;; ++followed) {
    DWORD status = 0;
    std::wstring location;
    if (!PostOnce(parts, body, &status, &location)) return false;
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
                                     DWORD* status, std::wstring* location) {
  base::win::ScopedInternetHandle connection(::InternetConnectW(session_.get(), parts.host.c_str(),
                                                                parts.port, nullptr, nullptr,
                                                                INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.is_valid()) return false;
  const DWORD flags =
      kRequestFlags | (parts.scheme == common_win32::UrlScheme::kHttps ? INTERNET_FLAG_SECURE : 0);
  base::win::ScopedInternetHandle request(::HttpOpenRequestW(
      connection.get(), kPostVerb, parts.path.c_str(), kHttpVersion, nullptr, nullptr, flags, 0));
  if (!request.is_valid()) return false;

  base::win::SetInternetTimeouts(request.get(), kTimeoutMs);
  const std::wstring header = BuildRequestHeader();
  PostDeadline deadline(request.get());
  const bool sent =
      ::HttpSendRequestW(request.get(), header.c_str(), static_cast<DWORD>(header.size()),
                         const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
  DWORD status_size = sizeof(*status);
  const bool answered =
      sent && ::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                               status, &status_size, nullptr);
  if (answered && common_win32::IsRedirectStatus(*status)) *location = QueryLocation(request.get());
  if (deadline.Stop()) {
    // Closed by the deadline already.
    (void)request.release();
    return false;
  }
  return answered;
}

}  // namespace installer
