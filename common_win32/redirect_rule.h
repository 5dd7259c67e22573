// The one rule for following a redirect, shared by every transport of both
// DLLs: the target is read against the URL that answered, and followed only
// when it is HTTP or HTTPS, keeps HTTPS once a chain has it, names a host on
// the allow-list, and comes within a bounded run of redirects. Each
// transport follows redirects itself (never the system's HTTP library) and
// asks this before it sends anything to a target. Stateless; any thread.
#ifndef COMMON_WIN32_REDIRECT_RULE_H_
#define COMMON_WIN32_REDIRECT_RULE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace common_win32 {

// More in a row than this is a loop, or a server leading the client about.
inline constexpr int kMaxRedirects = 10;

// Of its own, so that this header goes with WinINet's and with WinHTTP's,
// which cannot be included together.
enum class UrlScheme { kOther, kHttp, kHttps, kFile };

// What a connection and a request to a URL need.
struct UrlParts {
  UrlScheme scheme = UrlScheme::kOther;
  std::wstring host;
  uint16_t port = 0;
  // With the query, if any.
  std::wstring path;
};

// The system's parser, escaping and decoding as a request does. False for
// text that is no URL, or whose host or path is too long.
bool SplitUrl(const std::wstring& url, UrlParts* parts);

bool IsWebScheme(UrlScheme scheme);

// 301, 302, 303, 307 and 308.
bool IsRedirectStatus(unsigned long status);
// 307 and 308 keep the request's method and body; the others turn it into
// a GET, which for an upload would leave behind what is being delivered.
bool RedirectKeepsMethod(unsigned long status);

enum class RedirectVerdict {
  kFollow,
  kUnreadable,   // No URL, read against the one that answered.
  kNotWeb,       // Neither HTTP nor HTTPS.
  kLeavesHttps,  // From HTTPS to plain HTTP.
  kHostNotAllowed,
  kTooMany,
};

struct Redirect {
  RedirectVerdict verdict = RedirectVerdict::kUnreadable;
  // The target, or the Location as it came when it cannot be read.
  std::wstring url;
  // Where to connect when the verdict is kFollow.
  UrlParts parts;
};

// |from| answered with a redirect to |location| after |followed| redirects
// in a row; |allowed_hosts| as for IsHostAllowed.
Redirect CheckRedirect(const std::wstring& from, const std::wstring& location,
                       const std::vector<std::wstring>& allowed_hosts, int followed);

// The start of the log line that says why a redirect is refused; the
// caller adds the target, in its own words for outside text.
std::string RedirectRefusalText(RedirectVerdict verdict);

}  // namespace common_win32

#endif  // COMMON_WIN32_REDIRECT_RULE_H_
