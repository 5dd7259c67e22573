// Owners for the Windows objects that only the bootstrap uses; the common
// kinds come from common_win32/scoped_win32.h.
#ifndef LEGACY_SETUP_SCOPED_HANDLES_H_
#define LEGACY_SETUP_SCOPED_HANDLES_H_

#include <windows.h>
#include <wininet.h>

#include "common_win32/scoped_win32.h"

namespace legacy_setup {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::InternetCloseHandle(handle); }
};
using ScopedInternetHandle = common_win32::Scoped<InternetHandleTraits>;

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle key) { ::RegCloseKey(key); }
};
using ScopedRegKey = common_win32::Scoped<RegKeyTraits>;

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_SCOPED_HANDLES_H_
