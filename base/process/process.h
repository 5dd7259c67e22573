// Owns a handle to a process: opened by id, or returned by LaunchProcess.
// Move-only; one thread at a time.
#ifndef BASE_PROCESS_PROCESS_H_
#define BASE_PROCESS_PROCESS_H_

#include <windows.h>

#include "base/process/process_handle.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace base {

class Process {
 public:
  // The access that waiting for a process and reading its exit code need.
  static constexpr DWORD kWaitAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

  Process() = default;
  // Takes ownership of |handle|.
  explicit Process(HANDLE handle) : handle_(handle) {}
  Process(Process&&) = default;
  Process& operator=(Process&&) = default;

  // An invalid Process when the id is unknown or the access is refused.
  static Process Open(ProcessId pid, DWORD access = kWaitAccess);

  bool IsValid() const { return handle_.is_valid(); }
  HANDLE Handle() const { return handle_.get(); }
  ProcessId Pid() const;
  void Close() { handle_.reset(); }

  // Waits until the process ends or |timeout| passes. True when it ended;
  // then |exit_code| (may be null) holds its exit code.
  bool WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const;
  bool WaitForExit(int* exit_code) const;
  // Ends the process with |exit_code|; with |wait|, returns once it has ended
  // (or after a minute). True when it is gone or going.
  bool Terminate(int exit_code, bool wait) const;

 private:
  win::ScopedHandle handle_;
};

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_H_
