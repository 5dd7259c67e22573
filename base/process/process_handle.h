// Process ids, for logs and for the messages that name a process. Any thread.
#ifndef BASE_PROCESS_PROCESS_HANDLE_H_
#define BASE_PROCESS_PROCESS_HANDLE_H_

#include <windows.h>

namespace base {

using ProcessId = DWORD;
inline constexpr ProcessId kNullProcessId = 0;

ProcessId GetCurrentProcId();
// The id of |process| (which needs PROCESS_QUERY_LIMITED_INFORMATION).
ProcessId GetProcId(HANDLE process);
// The id of the process that started |process|, or kNullProcessId. Windows
// does not keep parents alive, so that id may since name another process.
ProcessId GetParentProcessId(HANDLE process);

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_HANDLE_H_
