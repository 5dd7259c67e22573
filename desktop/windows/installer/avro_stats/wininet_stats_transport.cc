#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <atomic>
#include <string_view>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/internet_timeouts.h"
#include "base/win/scoped_handle.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/installer_names.h"

namespace installer {

namespace {

constexpr wchar_t kPostVerb[] = L"POST";
constexpr wchar_t kHttpVersion[] = L"HTTP/1.1";
constexpr DWORD kSecureRequestFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP;
constexpr size_t kStatusBufferBytes = 64;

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
constexpr std::wstring_view kDeliveredStatuses[] = {L"201", L"403"};

// "Name: Value\r\n", from the build settings.
std::wstring BuildRequestHeader() {
  return base::ASCIIToWide(branding::kStatsRequestHeaderName) + L": " +
         base::ASCIIToWide(branding::kStatsRequestHeaderValue) + L"\r\n";
}

}  // namespace

WinInetStatsTransport::WinInetStatsTransport(const std::string& host, uint16_t port,
                                             const std::string& path, bool secure)
    : host_(base::ASCIIToWide(host)),
      port_(port),
      path_(base::ASCIIToWide(path)),
      secure_(secure) {}

WinInetStatsTransport::~WinInetStatsTransport() = default;

void WinInetStatsTransport::Open() {
  const std::wstring agent = base::UTF8ToWide(FormatWithProductName("%s installer", false));
  session_.reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (session_.is_valid()) base::win::SetInternetTimeouts(session_.get(), kTimeoutMs);
}

bool WinInetStatsTransport::Post(const std::string& body) {
  if (!session_.is_valid()) return false;
  base::win::ScopedInternetHandle connection(::InternetConnectW(
      session_.get(), host_.c_str(), port_, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.is_valid()) return false;
  base::win::ScopedInternetHandle request(
      ::HttpOpenRequestW(connection.get(), kPostVerb, path_.c_str(), kHttpVersion, nullptr, nullptr,
                         secure_ ? kSecureRequestFlags : 0, 0));
  if (!request.is_valid()) return false;

  base::win::SetInternetTimeouts(request.get(), kTimeoutMs);
  const std::wstring header = BuildRequestHeader();
  PostDeadline deadline(request.get());
  const bool sent =
      ::HttpSendRequestW(request.get(), header.c_str(), static_cast<DWORD>(header.size()),
                         const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
  wchar_t status[kStatusBufferBytes / sizeof(wchar_t)] = {};
  DWORD status_size = sizeof(status);
  const bool answered = sent && ::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE, status,
                                                 &status_size, nullptr);
  if (deadline.Stop()) {
    // Closed by the deadline already.
    (void)request.release();
    return false;
  }
  if (!answered) return false;
  for (std::wstring_view delivered : kDeliveredStatuses) {
    if (delivered == status) return true;
  }
  return false;
}

}  // namespace installer
