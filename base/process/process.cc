#include "base/process/process.h"

#include <chrono>

#include "base/logging.h"

namespace base {
namespace {

// How long Terminate(wait) gives a process to go; a process stuck in a
// driver call may never go, and the caller must not hang with it.
constexpr TimeDelta kTerminateWait = std::chrono::minutes(1);

}  // namespace

Process Process::Open(ProcessId pid, DWORD access) {
  return Process(::OpenProcess(access, FALSE, pid));
}

ProcessId Process::Pid() const { return IsValid() ? ::GetProcessId(Handle()) : kNullProcessId; }

bool Process::WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const {
  if (!IsValid()) return false;
  if (::WaitForSingleObject(Handle(), ToWaitMilliseconds(timeout)) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!::GetExitCodeProcess(Handle(), &code)) return false;
  if (exit_code) *exit_code = static_cast<int>(code);
  return true;
}

bool Process::WaitForExit(int* exit_code) const {
  if (!IsValid()) return false;
  if (::WaitForSingleObject(Handle(), INFINITE) != WAIT_OBJECT_0) return false;
  return WaitForExitWithTimeout(TimeDelta(0), exit_code);
}

bool Process::Terminate(int exit_code, bool wait) const {
  if (!IsValid()) return false;
  if (!::TerminateProcess(Handle(), static_cast<UINT>(exit_code))) {
    // A process that has ended already cannot be terminated; that is success.
    DWORD error = ::GetLastError();
    if (::WaitForSingleObject(Handle(), 0) == WAIT_OBJECT_0) return true;
    PLOG_WITH_ERROR(WARNING, error) << "Cannot terminate process " << Pid();
    return false;
  }
  if (!wait) return true;
  if (::WaitForSingleObject(Handle(), ToWaitMilliseconds(kTerminateWait)) == WAIT_OBJECT_0)
    return true;
  LOG(WARNING) << "Process " << Pid() << " did not end after being terminated.";
  return false;
}

}  // namespace base
