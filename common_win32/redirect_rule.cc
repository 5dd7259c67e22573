/*
 * Decides whether a redirect may be followed. CheckRedirect splits the answering URL, resolves the
 * Location against it, splits the result and then tries the refusals in a fixed order, so the
 * first that applies becomes the verdict. WinINet does the combining and cracking, and its scheme
 * constants are mapped to UrlScheme here, which keeps them out of the header. Nothing is sent: the
 * caller acts on the verdict and can turn it into log text with RedirectRefusalText.
 */
#include "common_win32/redirect_rule.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <iterator>

#include "common_win32/host_allow_list.h"

namespace common_win32 {
namespace {

constexpr DWORD kRedirectStatuses[] = {301, 302, 303, 307, 308};
constexpr DWORD kMethodKeepingRedirects[] = {307, 308};

constexpr DWORD kMaxHostLength = 255;
constexpr DWORD kMaxPathLength = 4095;

// |location| read against |base|, as a browser would; false when the result
// is no URL WinINet can hold.
bool ResolveUrl(const std::wstring& base, const std::wstring& location, std::wstring* url) {
  std::wstring buffer(INTERNET_MAX_URL_LENGTH + 1, L'\0');
  DWORD length = static_cast<DWORD>(buffer.size());
  if (!::InternetCombineUrlW(base.c_str(), location.c_str(), buffer.data(), &length,
                             ICU_NO_ENCODE)) {
    return false;
  }
  // On success the length no longer counts the terminator, so this cuts the string exactly at the
  // end of the URL.
  buffer.resize(length);
  *url = std::move(buffer);
  return true;
}

UrlScheme SchemeOf(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_HTTP:
      return UrlScheme::kHttp;
    case INTERNET_SCHEME_HTTPS:
      return UrlScheme::kHttps;
    case INTERNET_SCHEME_FILE:
      return UrlScheme::kFile;
    default:
      return UrlScheme::kOther;
  }
}

}  // namespace

bool SplitUrl(const std::wstring& url, UrlParts* parts) {
  wchar_t host[kMaxHostLength + 1] = {};
  wchar_t path[kMaxPathLength + 1] = {};
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  components.lpszHostName = host;
  // The size passed in counts the terminator: the array holds 256 characters, which leaves 255 for
  // the name itself.
  components.dwHostNameLength = std::size(host);
  // Without a buffer of its own, the query stays with the path.
  components.lpszUrlPath = path;
  components.dwUrlPathLength = std::size(path);
  if (!::InternetCrackUrlW(url.c_str(), 0, ICU_ESCAPE | ICU_DECODE, &components)) return false;
  parts->scheme = SchemeOf(components.nScheme);
  parts->host = host;
  parts->port = components.nPort;
  parts->path = path;
  return true;
}

bool IsWebScheme(UrlScheme scheme) {
  return scheme == UrlScheme::kHttp || scheme == UrlScheme::kHttps;
}

bool IsRedirectStatus(unsigned long status) {
  return std::find(std::begin(kRedirectStatuses), std::end(kRedirectStatuses), status) !=
         std::end(kRedirectStatuses);
}

bool RedirectKeepsMethod(unsigned long status) {
  return std::find(std::begin(kMethodKeepingRedirects), std::end(kMethodKeepingRedirects),
                   status) != std::end(kMethodKeepingRedirects);
}

Redirect CheckRedirect(const std::wstring& from, const std::wstring& location,
                       const std::vector<std::wstring>& allowed_hosts, int followed) {
  Redirect redirect;
  UrlParts origin;
  if (location.empty() || !SplitUrl(from, &origin) || !ResolveUrl(from, location, &redirect.url) ||
      !SplitUrl(redirect.url, &redirect.parts)) {
    // Resolving may have succeeded before the second split failed, so the raw Location replaces
    // whatever is here.
    redirect.url = location;
    redirect.verdict = RedirectVerdict::kUnreadable;
  } else if (!IsWebScheme(redirect.parts.scheme) || redirect.parts.host.empty()) {
    redirect.verdict = RedirectVerdict::kNotWeb;
  } else if (origin.scheme == UrlScheme::kHttps && redirect.parts.scheme != UrlScheme::kHttps) {
    // The branch before this one left only HTTP and HTTPS, so a target that is not HTTPS is plain
    // HTTP here. Going up from HTTP to HTTPS passes.
    redirect.verdict = RedirectVerdict::kLeavesHttps;
  } else if (!IsHostAllowed(redirect.parts.host, allowed_hosts)) {
    redirect.verdict = RedirectVerdict::kHostNotAllowed;
  } else if (followed >= kMaxRedirects) {
    // |followed| counts the redirects before this one: 9 lets the tenth through, 10 refuses the
    // eleventh.
    redirect.verdict = RedirectVerdict::kTooMany;
  } else {
    redirect.verdict = RedirectVerdict::kFollow;
  }
  return redirect;
}

std::string RedirectRefusalText(RedirectVerdict verdict) {
  switch (verdict) {
    case RedirectVerdict::kFollow:
      return "Redirect followed to";
    case RedirectVerdict::kUnreadable:
      return "Redirect URL failed to parse";
    case RedirectVerdict::kNotWeb:
    case RedirectVerdict::kHostNotAllowed:
      return "Redirect URL is disallowed";
    case RedirectVerdict::kLeavesHttps:
      return "Redirect from HTTPS to plain HTTP refused:";
    case RedirectVerdict::kTooMany: {
      std::string text = "More than ";
      text += std::to_string(kMaxRedirects);
      text += " redirects in a row, the last to";
      return text;
    }
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above.
  return "";
}

}  // namespace common_win32
