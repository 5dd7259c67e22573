// Whole-message reads and writes on a named pipe opened for overlapped
// I/O, each bounded in time: a peer that stops answering, or sends
// something of the wrong size, costs the caller at most the time-out and
// never a blocked thread. Any thread; one operation at a time per pipe.
#ifndef CRASH_REPORTER_PIPE_IO_H_
#define CRASH_REPORTER_PIPE_IO_H_

#include <windows.h>

namespace crash_reporter {

// True when exactly |size| bytes arrived as one message within
// |timeout_ms|.
bool ReadPipeMessage(HANDLE pipe, void* buffer, DWORD size, DWORD timeout_ms);
// True when the whole of |data| was written within |timeout_ms|.
bool WritePipeMessage(HANDLE pipe, const void* data, DWORD size, DWORD timeout_ms);

template <typename Message>
bool ReadPipeMessage(HANDLE pipe, Message* message, DWORD timeout_ms) {
  return ReadPipeMessage(pipe, message, sizeof(Message), timeout_ms);
}
template <typename Message>
bool WritePipeMessage(HANDLE pipe, const Message& message, DWORD timeout_ms) {
  return WritePipeMessage(pipe, &message, sizeof(Message), timeout_ms);
}

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_PIPE_IO_H_
