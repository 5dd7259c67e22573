/*
 * Sends one stored request and follows its redirects by hand. ExecuteSynchronously loops: Send
 * makes one complete exchange with the current URL and hands back the open request, from which the
 * loop reads either the reply or the Location of the next target. Method, headers and body stay in
 * the members, so each permitted target gets the same request again. All requests share the
 * session, and with it the TLS choice and the time-outs.
 */
#include "crash_reporter/http_transport.h"

#include <vector>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "common_win32/redirect_rule.h"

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

// WinHTTP would follow redirects on its own, with the body, to any host;
// and it keeps cookies. Neither is wanted.
constexpr DWORD kDisabledFeatures = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;

// Asks twice: the first call has no buffer and fails with the size needed, the second fetches the
// text. A missing header fails with another error and gives an empty string.
std::wstring QueryLocation(HINTERNET request) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                             location.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // WinHTTP counts in bytes and, on success, leaves out the terminator. For "/a" it reports 4, so
  // the string is cut to 2 characters and the spare room is dropped.
  location.resize(size / sizeof(wchar_t));
  return location;
}

// Gives one "Name: value" line per header, each ended by a line break as WinHTTP expects; an empty
// map gives an empty string.
std::wstring HeaderLines(const HttpHeaders& headers) {
  std::wstring lines;
  for (const auto& [name, value] : headers)
    lines += base::UTF8ToWide(name) + L": " + base::UTF8ToWide(value) + L"\r\n";
  return lines;
}

// Reads until WinHTTP succeeds with zero bytes, which marks the end of the reply. The text is
// appended to |response_body|, so what the caller had there stays, and a failure midway leaves the
// pieces read so far. With a null |response_body| the reply is read and dropped.
bool ReadResponse(HINTERNET request, std::string* response_body) {
  std::vector<char> buffer(kReadChunkSize);
  for (;;) {
    DWORD read = 0;
    if (!::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      PLOG(ERROR) << "Cannot read the reply";
      return false;
    }
    if (read == 0) return true;
    if (response_body) response_body->append(buffer.data(), read);
  }
}

// Windows 7 leaves TLS 1.2 off unless asked, and collectors refuse
// anything older. A system that can enable none of the choices keeps its
// defaults.
void EnableCurrentTls(HINTERNET session) {
  for (DWORD protocols : kSecureProtocolChoices) {
    if (::WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols)))
      return;
  }
  PLOG(ERROR) << "Cannot enable TLS 1.2";
}

}  // namespace

// static
std::unique_ptr<HttpTransport> HttpTransport::Create(const std::wstring& user_agent) {
  // Without the asynchronous flag, the WinHTTP calls on this session block until they finish or
  // time out; the code below relies on that.
  base::win::ScopedWinHttpHandle session(
      ::WinHttpOpen(user_agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                    WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    PLOG(ERROR) << "WinHttpOpen failed";
    return nullptr;
  }
  // Set on the session before any request is opened, because requests take the protocols from
  // their session.
  EnableCurrentTls(session.get());
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<HttpTransport>(new HttpTransport(std::move(session)));
}

HttpTransport::HttpTransport(base::win::ScopedWinHttpHandle session)
    : session_(std::move(session)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::ExecuteSynchronously(std::string* response_body) {
  // Must come before Send opens its handles, which take their time-outs from the session.
  if (!::WinHttpSetTimeouts(session_.get(), kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                            kReceiveTimeoutMs)) {
    PLOG(ERROR) << "WinHttpSetTimeouts failed";
    return false;
  }
  std::wstring url = base::UTF8ToWide(url_);
  // The loop has no limit of its own. |followed| is 0 at the first redirect and grows by one per
  // hop, and CheckRedirect gets it along with the target; any verdict but kFollow ends the loop.
  for (int followed = 0;; ++followed) {
    // Declared before |request| so that it is destroyed after it: the request handle is closed
    // before the connection it was opened on. Each hop starts with fresh handles.
    base::win::ScopedWinHttpHandle connection;
    DWORD status = 0;
    base::win::ScopedWinHttpHandle request = Send(url, &connection, &status);
    if (!request) return false;
    if (!common_win32::IsRedirectStatus(status)) {
      // A status such as 404 or 500 is a failure, and its reply is not read.
      if (status < kStatusSuccessFirst || status > kStatusSuccessLast) {
        LOG(ERROR) << "Request to " << base::WideToUTF8(url) << " answered with status " << status;
        return false;
      }
      return ReadResponse(request.get(), response_body);
    }
    // Only a redirect that takes the request along delivers it.
    if (!common_win32::RedirectKeepsMethod(status)) {
      LOG(ERROR) << "Request to " << base::WideToUTF8(url) << " redirected with status " << status
                 << ", which would drop its body";
      return false;
    }
    // |url| is still the address that just answered, not the first one of the chain. It is
    // replaced only after the verdict, so a refused target never reaches Send.
    common_win32::Redirect redirect =
        common_win32::CheckRedirect(url, QueryLocation(request.get()), allowed_hosts_, followed);
    if (redirect.verdict != common_win32::RedirectVerdict::kFollow) {
      LOG(ERROR) << common_win32::RedirectRefusalText(redirect.verdict) << " "
                 << base::WideToUTF8(redirect.url);
      return false;
    }
    url = std::move(redirect.url);
  }
}

// Any failure returns a null handle, which ends the whole request; nothing is tried again. An
// answer with an error status is not a failure here, as judging it is left to the caller.
base::win::ScopedWinHttpHandle HttpTransport::Send(const std::wstring& url,
                                                   base::win::ScopedWinHttpHandle* connection,
                                                   DWORD* status) {
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url, &parts) || !common_win32::IsWebScheme(parts.scheme) ||
      parts.host.empty()) {
    LOG(ERROR) << "Not an HTTP or HTTPS URL: " << base::WideToUTF8(url);
    return {};
  }
  if (parts.path.empty()) parts.path = L"/";
  // This only records the host and port. The network is first used by WinHttpSendRequest, so an
  // unreachable host shows up there.
  connection->reset(::WinHttpConnect(session_.get(), parts.host.c_str(), parts.port, 0));
  if (!*connection) {
    PLOG(ERROR) << "WinHttpConnect failed";
    return {};
  }
  const std::wstring method = base::UTF8ToWide(method_);
  // The secure flag, not the port, turns TLS on, so it has to follow the scheme of each hop.
  base::win::ScopedWinHttpHandle request(::WinHttpOpenRequest(
      connection->get(), method.c_str(), parts.path.c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES,
      parts.scheme == common_win32::UrlScheme::kHttps ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    PLOG(ERROR) << "WinHttpOpenRequest failed";
    return {};
  }
  // The wait for the reply's headers has a time-out of its own, which some
  // WinHTTP versions leave unbounded whatever the receive time-out says.
  DWORD response_timeout = kReceiveTimeoutMs;
  // Like the options below, this is set before sending, and a request that cannot be given it is
  // not sent at all.
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                          sizeof(response_timeout))) {
    PLOG(ERROR) << "Cannot bound the wait for the reply";
    return {};
  }
  DWORD disabled = kDisabledFeatures;
  DWORD redirect_policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled,
                          sizeof(disabled)) ||
      !::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirect_policy,
                          sizeof(redirect_policy))) {
    PLOG(ERROR) << "Cannot keep the request from following redirects and keeping cookies";
    return {};
  }

  const std::wstring headers = HeaderLines(headers_);
  // The size is passed twice below, as the data at hand and as the total, because the whole body
  // goes out in this one call.
  const DWORD body_size = static_cast<DWORD>(body_.size());
  if (!::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                            body_.empty() ? WINHTTP_NO_REQUEST_DATA : body_.data(), body_size,
                            body_size, 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    PLOG(ERROR) << "Request to " << base::WideToUTF8(url) << " failed";
    return {};
  }
  DWORD status_size = sizeof(*status);
  // The number flag makes WinHTTP write the status as a DWORD instead of text.
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, status, &status_size,
                             WINHTTP_NO_HEADER_INDEX)) {
    PLOG(ERROR) << "No status from " << base::WideToUTF8(url);
    return {};
  }
  // The reply's body is still unread. The caller may query or read it for as long as |connection|
  // stays open.
  return request;
}

}  // namespace crash_reporter
