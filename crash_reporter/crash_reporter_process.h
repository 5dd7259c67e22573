// The crash reporter's own process: a second instance of the installer's
// program, started by the first installer process of a run. It serves the
// crash pipe until the process that started it has ended and every dump
// and upload it took on is done. A second mode reports a crash of a crash
// reporter. Main thread of the reporter process.
#ifndef CRASH_REPORTER_CRASH_REPORTER_PROCESS_H_
#define CRASH_REPORTER_CRASH_REPORTER_PROCESS_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace base {
class CommandLine;
}

namespace crash_reporter {

// Keeps the dumps after their upload, for whoever diagnoses a machine: the
// upper-cased product name followed by this.
inline constexpr char kCrashKeepLogsVariableSuffix[] = "_CRASH_KEEP_LOGS";
// The largest dump of a client that is sent.
inline constexpr uint64_t kClientDumpSizeLimit = 3072000;

// 0 once the reporter has served and its work is done; -1 when it could not
// serve (its starter then gives up waiting for it).
int RunCrashReporterServer();

// Reports the crash of the crash reporter named by
// --crash-reporter-parent-id, whose record --crash-reporter-exception-info
// gives: a small dump, uploaded at once, at most once in a few days.
void ReportCrashReporterCrash();

// Where the reporter keeps what it writes.
struct ReporterPaths {
  base::FilePath dump_directory;
  base::FilePath counts_file;       // May be empty.
  base::FilePath local_state_file;  // May be empty.
};
// The dump directory is TARNA_CRASH_LOG_DIR when that can be made, else the
// temporary folder; false when neither is there.
bool ResolveReporterPaths(const base::CommandLine& command_line, ReporterPaths* paths);

// Whether the user's local state leaves crash reporting on (it is on when
// the file or the setting is missing).
bool ReadReportingSwitch(const base::FilePath& local_state_file);

// "<product>-crashlog-<reporter pid>-<counter>.dmp", the product name
// lower-cased.
std::wstring CrashDumpFileName(DWORD reporter_pid, uint32_t counter);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_REPORTER_PROCESS_H_
