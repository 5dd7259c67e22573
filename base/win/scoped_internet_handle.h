// WinINet handles (sessions, connections, requests) for the one handle
// template. Kept apart from scoped_handle.h so that only WinINet's users
// include its header.
#ifndef BASE_WIN_SCOPED_INTERNET_HANDLE_H_
#define BASE_WIN_SCOPED_INTERNET_HANDLE_H_

#include <windows.h>

#include <wininet.h>

#include "base/win/scoped_handle.h"

namespace base::win {

using ScopedInternetHandle = ScopedGeneric<NullHandleTraits<HINTERNET, ::InternetCloseHandle>>;

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_INTERNET_HANDLE_H_
