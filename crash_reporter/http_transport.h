// One HTTP or HTTPS request over WinHTTP, made synchronously on the calling
// thread with the system's proxy settings, keeping no cookies. Redirects are
// followed here by the rule the downloads share, each target checked before
// anything is sent to it. Used from any one thread at a time.
#ifndef CRASH_REPORTER_HTTP_TRANSPORT_H_
#define CRASH_REPORTER_HTTP_TRANSPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "base/win/scoped_winhttp_handle.h"
#include "crash_reporter/http_multipart_builder.h"

namespace crash_reporter {

class HttpTransport {
 public:
  // How long each stage of a request may take before it fails, so that a
  // collector that accepts and never answers (or stops reading) holds the
  // reporter, and the machine's shutdown of it, only this long. Sending
  // and receiving are timed per piece of data.
  static constexpr int kResolveTimeoutMs = 30'000;
  static constexpr int kConnectTimeoutMs = 30'000;
  static constexpr int kSendTimeoutMs = 30'000;
  static constexpr int kReceiveTimeoutMs = 30'000;

  // Null when WinHTTP cannot open a session.
  static std::unique_ptr<HttpTransport> Create(const std::wstring& user_agent);
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;
  ~HttpTransport();

  void SetMethod(std::string method) { method_ = std::move(method); }
  void SetUrl(std::string url) { url_ = std::move(url); }
  void SetHeader(const std::string& name, const std::string& value) { headers_[name] = value; }
  void SetBody(std::string body) { body_ = std::move(body); }
  // The hosts that redirects may lead to (see common_win32::IsHostAllowed).
  void SetAllowedHosts(std::vector<std::wstring> hosts) { allowed_hosts_ = std::move(hosts); }

  // True when the server, or an allowed target of its redirects, answered
  // with a 2xx status; the reply then is in |response_body| when that is
  // given. A refused redirect is a failed request.
  bool ExecuteSynchronously(std::string* response_body);

 private:
  explicit HttpTransport(base::win::ScopedWinHttpHandle session);

  // Sends the request to |url|, on |connection|; the status of the answer
  // in |status|. Null when no answer came.
  base::win::ScopedWinHttpHandle Send(const std::wstring& url,
                                      base::win::ScopedWinHttpHandle* connection, DWORD* status);

  base::win::ScopedWinHttpHandle session_;
  std::string method_ = "POST";
  std::string url_;
  HttpHeaders headers_;
  std::string body_;
  std::vector<std::wstring> allowed_hosts_;
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_HTTP_TRANSPORT_H_
