#include "base/win/internet_timeouts.h"

#include "base/logging.h"

namespace base::win {

void SetInternetTimeouts(HINTERNET handle, DWORD timeout_ms) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    DWORD timeout = timeout_ms;
    if (!::InternetSetOptionW(handle, option, &timeout, sizeof(timeout)))
      PLOG(WARNING) << "Cannot set the time-out " << option;
  }
}

}  // namespace base::win
