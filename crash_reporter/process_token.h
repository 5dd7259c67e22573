// What crash reporting reads from a process's access token: whose the
// process is, and at which integrity level it runs. Any thread.
#ifndef CRASH_REPORTER_PROCESS_TOKEN_H_
#define CRASH_REPORTER_PROCESS_TOKEN_H_

#include <windows.h>

#include <optional>
#include <string>

namespace crash_reporter {

// The account of |process| as a SID string ("S-1-5-21-..."); none when the
// token cannot be read. |process| needs PROCESS_QUERY_LIMITED_INFORMATION.
std::optional<std::wstring> ProcessUserSid(HANDLE process);

// The integrity level of |process| (SECURITY_MANDATORY_MEDIUM_RID and the
// like); none on systems without integrity levels, or when the token cannot
// be read.
std::optional<DWORD> ProcessIntegrityLevel(HANDLE process);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_PROCESS_TOKEN_H_
