// The bootstrap's one message loop. It dispatches the progress dialog's
// window messages and hands posted messages to registered handlers, at once
// or after a delay measured on a timer queue. Lives on the thread that runs
// it; only the timer callbacks run elsewhere.
//
// The handlers' messages go to a message-only window of the pump rather than
// to the thread: a modal loop that Windows runs on this thread (the user
// dragging the dialog by its caption, its system menu open) dispatches
// window messages but drops thread messages, which would stop the download.
#ifndef LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_
#define LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_

#include <windows.h>

#include <unordered_set>

#include "base/win/scoped_handle.h"

namespace legacy_setup {

class PumpMessageHandler {
 public:
  virtual ~PumpMessageHandler() = default;
  virtual void OnMessage(const MSG* message) = 0;
};

class ThreadMessagePump {
 public:
  ThreadMessagePump();
  ThreadMessagePump(const ThreadMessagePump&) = delete;
  ThreadMessagePump& operator=(const ThreadMessagePump&) = delete;
  // Waits for timer callbacks that are running; posts not yet due are
  // dropped.
  ~ThreadMessagePump();

  void AddHandler(PumpMessageHandler* handler);
  size_t RemoveHandler(PumpMessageHandler* handler);

  // Posts |message| for |handler| to the pump's window, after |delay_ms|.
  // The handler travels as the message's lParam. |message| is one of the
  // application's own (WM_USER to 0x7FFF).
  bool PostDelayed(DWORD delay_ms, UINT message, PumpMessageHandler* handler, WPARAM wparam);

  // Runs until WM_QUIT; true when its quit code was 0.
  bool RunUntilQuit();

 private:
  struct DelayedPost;
  static void CALLBACK OnDelayedPostTimer(void* parameter, BOOLEAN fired);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::unordered_set<PumpMessageHandler*> handlers_;
  // Guards pending_, which timer callbacks change from their own thread.
  // std::mutex of the C++ library needs threads support that the library
  // the bootstrap links lacks, so a critical section serves.
  CRITICAL_SECTION pending_lock_;
  std::unordered_set<DelayedPost*> pending_;
  HANDLE timer_queue_;
  base::win::ScopedWindow window_;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_
