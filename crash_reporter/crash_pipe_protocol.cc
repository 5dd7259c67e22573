/*
 * Derives each object's name from a fixed prefix and a decimal process id, so both sides can
 * compute it.
 */
#include "crash_reporter/crash_pipe_protocol.h"

namespace crash_reporter {

std::wstring CrashReporterPipeName(DWORD reporter_pid) {
  return kCrashReporterPipePrefix + std::to_wstring(reporter_pid);
}

std::wstring CrashReporterInitEventName(DWORD client_pid) {
  return kCrashReporterInitEventPrefix + std::to_wstring(client_pid);
}

}  // namespace crash_reporter
