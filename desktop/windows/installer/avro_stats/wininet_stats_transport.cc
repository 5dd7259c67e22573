#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <string_view>

#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/installer_names.h"

namespace installer {

namespace {

constexpr wchar_t kPostVerb[] = L"POST";
constexpr wchar_t kHttpVersion[] = L"HTTP/1.1";
constexpr DWORD kSecureRequestFlags = INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP;
constexpr size_t kStatusBufferBytes = 64;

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

  const std::wstring header = BuildRequestHeader();
  if (!::HttpSendRequestW(request.get(), header.c_str(), static_cast<DWORD>(header.size()),
                          const_cast<char*>(body.data()), static_cast<DWORD>(body.size()))) {
    return false;
  }
  wchar_t status[kStatusBufferBytes / sizeof(wchar_t)] = {};
  DWORD status_size = sizeof(status);
  if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE, status, &status_size, nullptr))
    return false;
  for (std::wstring_view delivered : kDeliveredStatuses) {
    if (delivered == status) return true;
  }
  return false;
}

}  // namespace installer
