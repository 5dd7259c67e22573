// A URL split by the system's parser into what a WinINet connection and
// request need. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_URL_PARTS_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_URL_PARTS_H_

#include <windows.h>

#include <wininet.h>

#include <string>

namespace installer {

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::wstring host;
  INTERNET_PORT port = 0;
  // With the query, if any.
  std::wstring path;
};

// False for text that is no URL, or whose host or path is too long.
bool CrackUrl(const std::wstring& url, UrlParts* parts);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_URL_PARTS_H_
