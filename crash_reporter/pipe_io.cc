#include "crash_reporter/pipe_io.h"

#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"

namespace crash_reporter {
namespace {

// Waits for an operation that ReadFile or WriteFile began (|started| is
// their result). An operation still running at the time-out is cancelled,
// and waited for: its buffer must not be written after we return.
bool FinishOperation(HANDLE pipe, OVERLAPPED* overlapped, BOOL started, DWORD timeout_ms,
                     DWORD* transferred) {
  if (!started) {
    if (::GetLastError() != ERROR_IO_PENDING) return false;
    if (::WaitForSingleObject(overlapped->hEvent, timeout_ms) != WAIT_OBJECT_0) {
      base::win::CancelIoEx(pipe, overlapped);
      ::GetOverlappedResult(pipe, overlapped, transferred, TRUE);
      return false;
    }
  }
  return ::GetOverlappedResult(pipe, overlapped, transferred, FALSE);
}

}  // namespace

bool ReadPipeMessage(HANDLE pipe, void* buffer, DWORD size, DWORD timeout_ms) {
  base::win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event.get();
  DWORD read = 0;
  BOOL started = ::ReadFile(pipe, buffer, size, &read, &overlapped);
  // A longer message fails with ERROR_MORE_DATA, a shorter one by its size.
  return FinishOperation(pipe, &overlapped, started, timeout_ms, &read) && read == size;
}

bool WritePipeMessage(HANDLE pipe, const void* data, DWORD size, DWORD timeout_ms) {
  base::win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event.get();
  DWORD written = 0;
  BOOL started = ::WriteFile(pipe, data, size, &written, &overlapped);
  return FinishOperation(pipe, &overlapped, started, timeout_ms, &written) && written == size;
}

}  // namespace crash_reporter
