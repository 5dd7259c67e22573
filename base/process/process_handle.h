// The process id type, and the id that names no process.
#ifndef BASE_PROCESS_PROCESS_HANDLE_H_
#define BASE_PROCESS_PROCESS_HANDLE_H_

#include <windows.h>

namespace base {

using ProcessId = DWORD;
inline constexpr ProcessId kNullProcessId = 0;

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_HANDLE_H_
