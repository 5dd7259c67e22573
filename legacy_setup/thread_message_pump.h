// The bootstrap's one message loop. It dispatches the progress dialog's
// window messages and hands thread messages to registered handlers, at once
// or after a delay measured on a timer queue. Lives on the thread that runs
// it; only the timer callbacks run elsewhere.
#ifndef LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_
#define LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_

#include <windows.h>

#include <unordered_set>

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

  // Posts |message| for |handler| to the calling thread, after |delay_ms|.
  // The handler travels as the message's lParam.
  bool PostDelayed(DWORD delay_ms, UINT message, PumpMessageHandler* handler, WPARAM wparam);

  // Runs until WM_QUIT; true when its quit code was 0.
  bool RunUntilQuit();

 private:
  struct DelayedPost;
  static void CALLBACK OnDelayedPostTimer(void* parameter, BOOLEAN fired);

  std::unordered_set<PumpMessageHandler*> handlers_;
  // Guards pending_, which timer callbacks change from their own thread.
  // std::mutex of the C++ library needs threads support that the library
  // the bootstrap links lacks, so a critical section serves.
  CRITICAL_SECTION pending_lock_;
  std::unordered_set<DelayedPost*> pending_;
  HANDLE timer_queue_;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_THREAD_MESSAGE_PUMP_H_
