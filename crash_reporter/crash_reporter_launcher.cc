/*
 * Chooses one reporter process id for this process and records it in CrashClientConfig.
 * EnsureCrashReporter takes the id from the command line, drops it when integrity levels rule it
 * out, and otherwise starts a copy of this program. The launch is a handshake: a named event built
 * from this process's id is created first, the child is told that id, and the child's pid counts
 * only once the event is set.
 */
#include "crash_reporter/crash_reporter_launcher.h"

#include <string>

#include "base/base_paths.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_number_conversions.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_client_config.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/process_token.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/common/installer_switches.h"

namespace crash_reporter {
namespace {

// Whether the reporter |pid| that a parent named can serve this process.
bool CanNamedReporterServe(uint32_t pid) {
  // A failed open leaves the level unset, which CanReporterServe accepts, so only a level known to
  // be too low rejects the named reporter.
  base::win::ScopedHandle reporter(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  std::optional<DWORD> reporter_level;
  if (reporter) reporter_level = ProcessIntegrityLevel(reporter.get());
  return CanReporterServe(reporter_level, ProcessIntegrityLevel(::GetCurrentProcess()));
}

}  // namespace

bool CanReporterServe(std::optional<DWORD> reporter, std::optional<DWORD> client) {
  // A medium reporter (0x2000) fails for a high client (0x3000) but serves a medium or low one.
  return !reporter || !client || *reporter >= *client;
}

bool EnsureCrashReporter() {
  if (branding::GetUniqueBuildNumber() < 0) return false;
  unsigned pid = 0;
  // StringToUint may leave a partial value when it fails, such as 12 for "12ab", so a failure
  // resets pid to 0, which means no reporter was named.
  if (!base::StringToUint(base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
                              installer::switches::kCrashReporterPid),
                          &pid))
    pid = 0;
  if (pid != 0 && !CanNamedReporterServe(pid)) {
    LOG(INFO) << "The crash reporter " << pid
              << " runs below this process's integrity level; starting one of its own";
    pid = 0;
  }
  if (pid == 0) pid = StartCrashReporterProcess();
  // Stored even when the start failed: 0 then tells readers of the config that there is no
  // reporter.
  CrashClientConfig::GetInstance().set_crash_reporter_pid(pid);
  return pid != 0;
}

uint32_t StartCrashReporterProcess() {
  // The reporter is this very program, named by its full path: the name
  // this process was started by may be a bare one.
  base::CommandLine command_line = *base::CommandLine::ForCurrentProcess();
  base::FilePath program;
  if (!base::PathService::Get(base::FILE_EXE, &program)) return 0;
  command_line.SetProgram(program);
  return LaunchCrashReporter(std::move(command_line));
}

uint32_t LaunchCrashReporter(base::CommandLine command_line) {
  const DWORD own_pid = ::GetCurrentProcessId();
  command_line.AppendSwitchASCII(installer::switches::kCrashReporterParentId,
                                 std::to_string(own_pid));
  // The event must exist before the launch, since the child only opens it and gives up when it is
  // absent. It is manual-reset and starts unset.
  base::win::ScopedHandle ready(
      ::CreateEventW(nullptr, TRUE, FALSE, CrashReporterInitEventName(own_pid).c_str()));
  if (!ready) return 0;
  const base::Process process = base::LaunchProcess(command_line, base::LaunchOptions());
  if (!process.IsValid()) {
    PLOG(WARNING) << "Cannot start the crash reporter";
    return 0;
  }
  // A reporter that gives up ends before it sets the event.
  const HANDLE waits[] = {ready.get(), process.Handle()};
  // Index 0 is the event, so success means it was set; an ended process gives WAIT_OBJECT_0 + 1.
  // If both are signalled the lower index wins.
  if (::WaitForMultipleObjects(std::size(waits), waits, FALSE, kReporterStartTimeoutMs) !=
      WAIT_OBJECT_0)
    return 0;
  return process.Pid();
}

}  // namespace crash_reporter
