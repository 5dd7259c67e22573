#include "crash_reporter/http_transport.h"

#include <vector>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"

namespace crash_reporter {
namespace {

constexpr DWORD kStatusSuccessFirst = 200;
constexpr DWORD kStatusSuccessLast = 299;
constexpr size_t kReadChunkSize = 4096;
// Tried in order: systems before Windows 11 refuse the TLS 1.3 flag.
constexpr DWORD kSecureProtocolChoices[] = {
    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3,
    WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2,
};

struct CrackedUrl {
  bool secure;
  INTERNET_PORT port;
  std::wstring host;
  std::wstring path_and_query;
};

bool CrackUrl(const std::wstring& url, CrackedUrl* cracked) {
  URL_COMPONENTS components = {sizeof(components)};
  // Lengths of -1 ask for pointers into |url| rather than copies.
  components.dwSchemeLength = static_cast<DWORD>(-1);
  components.dwHostNameLength = static_cast<DWORD>(-1);
  components.dwUrlPathLength = static_cast<DWORD>(-1);
  components.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) return false;
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
    return false;
  cracked->secure = components.nScheme == INTERNET_SCHEME_HTTPS;
  cracked->port = components.nPort;
  cracked->host.assign(components.lpszHostName, components.dwHostNameLength);
  cracked->path_and_query.assign(components.lpszUrlPath, components.dwUrlPathLength);
  cracked->path_and_query.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  if (cracked->path_and_query.empty()) cracked->path_and_query = L"/";
  return !cracked->host.empty();
}

std::wstring HeaderLines(const HttpHeaders& headers) {
  std::wstring lines;
  for (const auto& [name, value] : headers)
    lines += base::UTF8ToWide(name) + L": " + base::UTF8ToWide(value) + L"\r\n";
  return lines;
}

bool ReadResponse(HINTERNET request, std::string* response_body) {
  std::vector<char> buffer(kReadChunkSize);
  for (;;) {
    DWORD read = 0;
    if (!::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
      return false;
    if (read == 0) return true;
    if (response_body) response_body->append(buffer.data(), read);
  }
}

// Logs |what| with the thread's last error, read before logging can change
// it.
void LogLastError(const std::string& what) {
  const DWORD error = ::GetLastError();
  LOG(ERROR) << what << " (error " << error << ")";
}

// Windows 7 leaves TLS 1.2 off unless asked, and collectors refuse
// anything older. A system that can enable none of the choices keeps its
// defaults.
void EnableCurrentTls(HINTERNET session) {
  for (DWORD protocols : kSecureProtocolChoices) {
    if (::WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols)))
      return;
  }
  LogLastError("Cannot enable TLS 1.2");
}

}  // namespace

// static
std::unique_ptr<HttpTransport> HttpTransport::Create(const std::wstring& user_agent) {
  base::win::ScopedWinHttpHandle session(
      ::WinHttpOpen(user_agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                    WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    LogLastError("WinHttpOpen failed");
    return nullptr;
  }
  EnableCurrentTls(session.get());
  return std::unique_ptr<HttpTransport>(new HttpTransport(std::move(session)));
}

HttpTransport::HttpTransport(base::win::ScopedWinHttpHandle session)
    : session_(std::move(session)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::ExecuteSynchronously(std::string* response_body) {
  CrackedUrl url;
  if (!CrackUrl(base::UTF8ToWide(url_), &url)) {
    LOG(ERROR) << "Not an HTTP or HTTPS URL: " << url_;
    return false;
  }
  if (!::WinHttpSetTimeouts(session_.get(), kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                            kReceiveTimeoutMs)) {
    LogLastError("WinHttpSetTimeouts failed");
    return false;
  }
  base::win::ScopedWinHttpHandle connection(
      ::WinHttpConnect(session_.get(), url.host.c_str(), url.port, 0));
  if (!connection) {
    LogLastError("WinHttpConnect failed");
    return false;
  }
  const std::wstring method = base::UTF8ToWide(method_);
  base::win::ScopedWinHttpHandle request(::WinHttpOpenRequest(
      connection.get(), method.c_str(), url.path_and_query.c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    LogLastError("WinHttpOpenRequest failed");
    return false;
  }
  // The wait for the reply's headers has a time-out of its own, which some
  // WinHTTP versions leave unbounded whatever the receive time-out says.
  DWORD response_timeout = kReceiveTimeoutMs;
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                          sizeof(response_timeout))) {
    LogLastError("Cannot bound the wait for the reply");
    return false;
  }
  DWORD redirect_policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirect_policy,
                     sizeof(redirect_policy));

  const std::wstring headers = HeaderLines(headers_);
  const DWORD body_size = static_cast<DWORD>(body_.size());
  if (!::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                            body_.empty() ? WINHTTP_NO_REQUEST_DATA : body_.data(), body_size,
                            body_size, 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    LogLastError("Request to " + url_ + " failed");
    return false;
  }
  DWORD status = 0;
  DWORD status_size = sizeof(status);
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                             WINHTTP_NO_HEADER_INDEX)) {
    LogLastError("No status from " + url_);
    return false;
  }
  if (status < kStatusSuccessFirst || status > kStatusSuccessLast) {
    LOG(ERROR) << "Request to " << url_ << " answered with status " << status;
    return false;
  }
  return ReadResponse(request.get(), response_body);
}

}  // namespace crash_reporter
