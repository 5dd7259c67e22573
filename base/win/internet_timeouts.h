// Bounds on how long WinINet waits for a server. Stateless; any thread.
#ifndef BASE_WIN_INTERNET_TIMEOUTS_H_
#define BASE_WIN_INTERNET_TIMEOUTS_H_

#include <windows.h>

#include <wininet.h>

namespace base::win {

// Sets the connect, send and receive time-outs of |handle|. Set on a session
// they reach its connections; set them on each request too, which not every
// WinINet takes from its session. A time-out that cannot be set is logged.
void SetInternetTimeouts(HINTERNET handle, DWORD timeout_ms);

}  // namespace base::win

#endif  // BASE_WIN_INTERNET_TIMEOUTS_H_
