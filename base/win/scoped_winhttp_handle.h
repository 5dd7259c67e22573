// WinHTTP handles (sessions, connections, requests) for the one handle
// template. Kept apart from scoped_handle.h because winhttp.h and wininet.h
// cannot both be included in one file.
#ifndef BASE_WIN_SCOPED_WINHTTP_HANDLE_H_
#define BASE_WIN_SCOPED_WINHTTP_HANDLE_H_

#include <windows.h>

#include <winhttp.h>

#include "base/win/scoped_handle.h"

namespace base::win {

using ScopedWinHttpHandle = ScopedGeneric<NullHandleTraits<HINTERNET, ::WinHttpCloseHandle>>;

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_WINHTTP_HANDLE_H_
