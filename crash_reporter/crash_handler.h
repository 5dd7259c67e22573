// The crash client's half of out-of-process crash reporting. Once this
// process has registered with its crash reporter, an unhandled exception,
// an invalid argument to the C run time or a pure virtual call makes the
// crashing thread record where it is, ask the reporter for a dump and wait
// for it, and then end the process. Everything that path needs is set up
// at installation: it allocates nothing and takes no lock, because the
// heap may be what is broken and another thread may hold any lock. Install
// once, on the main thread at start-up; the handlers run on whichever
// thread crashes.
#ifndef CRASH_REPORTER_CRASH_HANDLER_H_
#define CRASH_REPORTER_CRASH_HANDLER_H_

#include <windows.h>

namespace crash_reporter {

// How long a crashed process waits for its reporter to write the dump.
inline constexpr DWORD kDumpWaitTimeoutMs = 60000;

// Exceptions raised in kernel-to-user callbacks (window procedures, say)
// are no longer swallowed by the system, so that they reach the handler.
void DisableCallbackExceptionFilter();

// Registers with the reporter named in CrashClientConfig and installs the
// handlers. Does nothing without a reporter or when already installed; when
// the reporter cannot be reached the process runs without crash handling.
void InstallCrashHandler();

// Whether InstallCrashHandler connected this process to a reporter.
bool IsCrashHandlerInstalled();

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_HANDLER_H_
