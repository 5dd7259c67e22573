#include "desktop/windows/installer/wininet/url_parts.h"

#include <iterator>

namespace installer {
namespace {

constexpr DWORD kMaxHostLength = 255;
constexpr DWORD kMaxPathLength = 4095;

}  // namespace

bool CrackUrl(const std::wstring& url, UrlParts* parts) {
  wchar_t host[kMaxHostLength + 1] = {};
  wchar_t path[kMaxPathLength + 1] = {};
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  components.lpszHostName = host;
  components.dwHostNameLength = std::size(host);
  // Without a buffer of its own, the query stays with the path.
  components.lpszUrlPath = path;
  components.dwUrlPathLength = std::size(path);
  if (!::InternetCrackUrlW(url.c_str(), 0, ICU_ESCAPE | ICU_DECODE, &components)) return false;
  parts->scheme = components.nScheme;
  parts->host = host;
  parts->port = components.nPort;
  parts->path = path;
  return true;
}

}  // namespace installer
