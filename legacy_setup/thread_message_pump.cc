#include "legacy_setup/thread_message_pump.h"

namespace legacy_setup {

struct ThreadMessagePump::DelayedPost {
  UINT message;
  PumpMessageHandler* handler;
  WPARAM wparam;
  ThreadMessagePump* pump;
  DWORD thread_id;
  HANDLE timer = nullptr;
};

namespace {

class AutoLock {
 public:
  explicit AutoLock(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~AutoLock() { LeaveCriticalSection(lock_); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

}  // namespace

ThreadMessagePump::ThreadMessagePump() : timer_queue_(CreateTimerQueue()) {
  InitializeCriticalSection(&pending_lock_);
}

ThreadMessagePump::~ThreadMessagePump() {
  if (timer_queue_) DeleteTimerQueueEx(timer_queue_, INVALID_HANDLE_VALUE);
  for (DelayedPost* post : pending_) delete post;
  DeleteCriticalSection(&pending_lock_);
}

void ThreadMessagePump::AddHandler(PumpMessageHandler* handler) { handlers_.insert(handler); }

size_t ThreadMessagePump::RemoveHandler(PumpMessageHandler* handler) {
  return handlers_.erase(handler);
}

bool ThreadMessagePump::PostDelayed(DWORD delay_ms, UINT message, PumpMessageHandler* handler,
                                    WPARAM wparam) {
  auto lparam = reinterpret_cast<LPARAM>(handler);
  if (delay_ms == 0) return PostThreadMessageW(GetCurrentThreadId(), message, wparam, lparam);
  if (!timer_queue_) return false;
  auto* post = new DelayedPost{message, handler, wparam, this, GetCurrentThreadId()};
  // Under the lock, so that the callback cannot run before the timer handle
  // is stored.
  AutoLock lock(&pending_lock_);
  pending_.insert(post);
  if (!CreateTimerQueueTimer(&post->timer, timer_queue_, &OnDelayedPostTimer, post, delay_ms, 0,
                             WT_EXECUTEONLYONCE)) {
    pending_.erase(post);
    delete post;
    return false;
  }
  return true;
}

// static
void CALLBACK ThreadMessagePump::OnDelayedPostTimer(void* parameter, BOOLEAN) {
  auto* post = static_cast<DelayedPost*>(parameter);
  ThreadMessagePump* pump = post->pump;
  PostThreadMessageW(post->thread_id, post->message, post->wparam,
                     reinterpret_cast<LPARAM>(post->handler));
  AutoLock lock(&pump->pending_lock_);
  // Without a completion event: this runs inside the timer's own callback.
  DeleteTimerQueueTimer(pump->timer_queue_, post->timer, nullptr);
  pump->pending_.erase(post);
  delete post;
}

bool ThreadMessagePump::RunUntilQuit() {
  MSG message;
  for (;;) {
    BOOL result = GetMessageW(&message, nullptr, 0, 0);
    if (result == -1) return false;
    if (result == 0) return message.wParam == 0;
    if (message.hwnd) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    auto* handler = reinterpret_cast<PumpMessageHandler*>(message.lParam);
    if (handlers_.contains(handler)) handler->OnMessage(&message);
  }
}

}  // namespace legacy_setup
