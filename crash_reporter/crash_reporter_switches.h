// The switches by which installer processes and their crash reporter find
// each other. Constant data; any thread.
#ifndef CRASH_REPORTER_CRASH_REPORTER_SWITCHES_H_
#define CRASH_REPORTER_CRASH_REPORTER_SWITCHES_H_

namespace crash_reporter::switches {

// Makes the process the crash reporter of the process it names.
inline constexpr char kCrashReporterParentId[] = "crash-reporter-parent-id";
// Makes the process report a crash of the crash reporter it names; the
// value is the address of the crashed reporter's record.
inline constexpr char kCrashReporterExceptionInfo[] = "crash-reporter-exception-info";
// The reporter that already serves the installer process starting this one.
inline constexpr char kCrashReporterPid[] = "crash-reporter-pid";

}  // namespace crash_reporter::switches

#endif  // CRASH_REPORTER_CRASH_REPORTER_SWITCHES_H_
