// The text of a Windows error code for log lines and error records. Any
// thread.
#ifndef BASE_WIN_WINDOWS_ERROR_TEXT_H_
#define BASE_WIN_WINDOWS_ERROR_TEXT_H_

#include <windows.h>

#include <string>

namespace base::win {

// The system's English text for |error|, on one line, followed by its code,
// for example "Access is denied. (0x5)". The errors of WinINet and WinHTTP
// take their texts from the library, when this process has it loaded. A code
// without a text gives the error of the system's lookup and then the code, so
// a line never loses the number it was written for.
std::string GetWindowsErrorText(DWORD error);

}  // namespace base::win

#endif  // BASE_WIN_WINDOWS_ERROR_TEXT_H_
