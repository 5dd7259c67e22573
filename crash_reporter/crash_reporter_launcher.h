// Finds the crash reporter that serves this process: the one named by
// --crash-reporter-pid when a parent installer process passed it on and it
// can serve this process, else a new one, started from this process's own
// program. Main thread, at start-up.
#ifndef CRASH_REPORTER_CRASH_REPORTER_LAUNCHER_H_
#define CRASH_REPORTER_CRASH_REPORTER_LAUNCHER_H_

#include <windows.h>

#include <cstdint>
#include <optional>

#include "base/command_line.h"

namespace crash_reporter {

// How long a starting reporter has to say that it serves.
inline constexpr DWORD kReporterStartTimeoutMs = 2000;

// Stores the serving reporter's process id in CrashClientConfig. False when
// there is none: builds without a unique build number report nothing, and a
// reporter may fail to start.
bool EnsureCrashReporter();

// Whether a reporter at integrity level |reporter| can dump a client at
// |client|: a process cannot read the memory of one above its own level, so
// an elevated process cannot be served by its unelevated parent's reporter.
// An unknown level on either side (no integrity levels, or a reporter that
// cannot be asked) leaves the reporter as the parent named it.
bool CanReporterServe(std::optional<DWORD> reporter, std::optional<DWORD> client);

// Starts a copy of this process's command line as its crash reporter. Its
// process id once it serves, or 0.
uint32_t StartCrashReporterProcess();

// Starts |command_line| with --crash-reporter-parent-id naming this
// process, and waits for it to set the event that says it serves. Its
// process id, or 0 when it failed, ended or took too long.
uint32_t LaunchCrashReporter(base::CommandLine command_line);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_REPORTER_LAUNCHER_H_
