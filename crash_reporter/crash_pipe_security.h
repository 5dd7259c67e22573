// Who may open the crash reporter's pipe, and for what: the reporter's own
// account, SYSTEM and the Administrators may open it as a crash client
// does, the reporter's account may also add the instances the reporter
// serves on, and nobody else may open it at all. Processes of low integrity
// (a sandboxed browser's helpers) may still connect. Any thread.
#ifndef CRASH_REPORTER_CRASH_PIPE_SECURITY_H_
#define CRASH_REPORTER_CRASH_PIPE_SECURITY_H_

#include <string>

#include "base/win/scoped_handle.h"

namespace crash_reporter {

// The descriptor in SDDL for the account |user_sid|.
std::wstring CrashPipeSecurityText(const std::wstring& user_sid);

// The descriptor for this process's account; null when the account cannot
// be read or the descriptor not made, and the pipe must then not be made.
base::win::ScopedLocalAlloc MakeCrashPipeSecurityDescriptor();

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_PIPE_SECURITY_H_
