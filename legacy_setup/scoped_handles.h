// Owners for the Windows objects that only the bootstrap uses; the common
// kinds come from base/win/scoped_handle.h.
#ifndef LEGACY_SETUP_SCOPED_HANDLES_H_
#define LEGACY_SETUP_SCOPED_HANDLES_H_

#include <windows.h>
#include <wininet.h>

#include "base/win/scoped_handle.h"

namespace legacy_setup {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::InternetCloseHandle(handle); }
};
using ScopedInternetHandle = base::win::ScopedGeneric<InternetHandleTraits>;

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_SCOPED_HANDLES_H_
