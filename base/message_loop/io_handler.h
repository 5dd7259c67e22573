// Overlapped I/O completed through an I/O message loop's completion port. A
// handler registers its handle with MessageLoop::RegisterIOHandler and starts
// reads and writes with the OVERLAPPED of an IOContext; each completion comes
// back to OnIOCompleted on the loop's thread. The context must stay alive
// until its completion arrived, cancelled operations included.
#ifndef BASE_MESSAGE_LOOP_IO_HANDLER_H_
#define BASE_MESSAGE_LOOP_IO_HANDLER_H_

#include <windows.h>

namespace base {

// One operation in flight. A handler may derive from it to keep the
// operation's buffer beside its OVERLAPPED.
struct IOContext {
  IOContext() : overlapped{} {}
  OVERLAPPED overlapped;
};

class IOHandler {
 public:
  // `error` is 0 on success, else the Win32 error of the operation
  // (ERROR_OPERATION_ABORTED after CancelIo).
  virtual void OnIOCompleted(IOContext* context, DWORD bytes_transferred, DWORD error) = 0;

 protected:
  ~IOHandler() = default;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_IO_HANDLER_H_
