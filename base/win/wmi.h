// Starting a program through WMI's Win32_Process.Create: the new process is
// a child of the WMI service rather than of the caller, so it outlives the
// caller's job and does not inherit its handles or its elevation. The calling
// thread must have initialised COM.
#ifndef BASE_WIN_WMI_H_
#define BASE_WIN_WMI_H_

#include <windows.h>

#include <string>

namespace base::win {

// Starts |command_line| (a program and its arguments, quoted as
// CommandLineToArgvW reads them). True when WMI reports the process created;
// its id goes to |process_id| when that is not null.
bool WmiLaunchProcess(const std::wstring& command_line, DWORD* process_id);

}  // namespace base::win

#endif  // BASE_WIN_WMI_H_
