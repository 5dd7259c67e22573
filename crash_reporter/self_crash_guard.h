// How the crash reporter reports its own crashes, since it cannot serve
// itself: its own exception filter and C run-time handlers record the crash
// in a fixed record and start a second instance of the program (the command
// line and event are made in advance, while the process is healthy), which
// reads the record out of this process, writes and uploads a small dump, at
// most once every kMinDaysBetweenSelfReports days per user.
//
// Install and prepare on the reporter's main thread before it serves; the
// handlers then run on whichever thread crashes, and only the first one
// reports.
#ifndef CRASH_REPORTER_SELF_CRASH_GUARD_H_
#define CRASH_REPORTER_SELF_CRASH_GUARD_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"

namespace crash_reporter {

// The event the reporting instance sets once it has read what it needs of
// the crashed reporter, named with the crashed reporter's process id.
inline constexpr wchar_t kSelfReportEventPrefix[] = L"TarnaCrashReporterException";
// REG_QWORD under the product's key in HKEY_CURRENT_USER: the FILETIME (UTC)
// of the last crash-reporter report that was uploaded.
inline constexpr wchar_t kLastSelfReportValueName[] = L"Last crash in crash reporter";
inline constexpr int64_t kMinDaysBetweenSelfReports = 3;
// How long a crashed reporter waits for the reporting instance.
inline constexpr DWORD kSelfReportWaitMs = 20'000;

// Once per process: the unhandled-exception filter and the C run time's
// invalid-parameter and pure-call handlers.
void InstallSelfCrashHandlers();
// Prepares the reporting instance's command line and event; does nothing
// when already prepared. A guard that cannot be prepared does nothing at a
// crash.
void PrepareSelfCrashReport();
// Starts the reporting instance and waits for its event (or
// kSelfReportWaitMs without one); returns at once when it cannot start.
void LaunchSelfCrashReport();

// |program| --crash-reporter-exception-info=<record_address>
// --crash-reporter-parent-id=<pid>, with |program| quoted.
base::CommandLine MakeSelfReportCommandLine(const base::FilePath& program, uintptr_t record_address,
                                            uint32_t pid);
std::wstring SelfReportEventName(uint32_t pid);

// Whole days since the last uploaded report, creating the registry value
// with 0 when it is missing. False when the value cannot be read or lies in
// the future.
bool DaysSinceLastSelfReport(int64_t* days);
void StoreLastSelfReportTime(const SYSTEMTIME& utc_time);
// The reporting instance's rule: a report when the last one was at least
// kMinDaysBetweenSelfReports days ago, or never made.
bool ShouldSendSelfReport();

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_SELF_CRASH_GUARD_H_
