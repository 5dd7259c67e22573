#include "legacy_setup/thread_message_pump.h"

namespace legacy_setup {

struct ThreadMessagePump::DelayedPost {
  UINT message;
  PumpMessageHandler* handler;
  WPARAM wparam;
  ThreadMessagePump* pump;
  HANDLE timer = nullptr;
};

namespace {

constexpr wchar_t kWindowClass[] = L"TarnaBootstrapPump";
// The messages that applications define for their own windows.
constexpr UINT kFirstOwnMessage = WM_USER;
constexpr UINT kLastOwnMessage = 0x7FFF;

// The module that holds this code, which owns the window class.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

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
  const HINSTANCE module = ThisModule();
  WNDCLASSEXW window_class = {sizeof(window_class)};
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  // A second pump in the process finds the class already there.
  RegisterClassExW(&window_class);
  window_.reset(CreateWindowExW(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                module, this));
}

ThreadMessagePump::~ThreadMessagePump() {
  if (timer_queue_) DeleteTimerQueueEx(timer_queue_, INVALID_HANDLE_VALUE);
  window_.reset();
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
  if (!window_) return false;
  if (delay_ms == 0) return PostMessageW(window_.get(), message, wparam, lparam);
  if (!timer_queue_) return false;
  auto* post = new DelayedPost{message, handler, wparam, this};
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
  PostMessageW(pump->window_.get(), post->message, post->wparam,
               reinterpret_cast<LPARAM>(post->handler));
  AutoLock lock(&pump->pending_lock_);
  // Without a completion event: this runs inside the timer's own callback.
  DeleteTimerQueueTimer(pump->timer_queue_, post->timer, nullptr);
  pump->pending_.erase(post);
  delete post;
}

// static
LRESULT CALLBACK ThreadMessagePump::WindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* pump = reinterpret_cast<ThreadMessagePump*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (pump && message >= kFirstOwnMessage && message <= kLastOwnMessage) {
    pump->Deliver(window, message, wparam, lparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void ThreadMessagePump::Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* handler = reinterpret_cast<PumpMessageHandler*>(lparam);
  if (!handlers_.contains(handler)) return;  // Gone since the post.
  const MSG delivered = {window, message, wparam, lparam};
  handler->OnMessage(&delivered);
}

bool ThreadMessagePump::RunUntilQuit() {
  MSG message;
  for (;;) {
    BOOL result = GetMessageW(&message, nullptr, 0, 0);
    if (result == -1) return false;
    if (result == 0) return message.wParam == 0;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace legacy_setup
