#include "base/message_loop/message_pump.h"

#include <cstddef>

#include "base/logging.h"

namespace base {
namespace {

// The packet that ScheduleWork posts carries the pump itself as its key, a
// value no registered handler can have.
ULONG_PTR WakeKey(const MessagePumpForIO* pump) { return reinterpret_cast<ULONG_PTR>(pump); }

}  // namespace

WakeEvent::WakeEvent() : event_(::CreateEventW(nullptr, /*bManualReset=*/FALSE, FALSE, nullptr)) {
  PCHECK(event_.is_valid()) << "CreateEvent failed";
}

void WakeEvent::Signal() {
  if (!pending_.exchange(true)) ::SetEvent(event_.get());
}

MessagePumpDefault::MessagePumpDefault() = default;

void MessagePumpDefault::WaitForWork(uint32_t timeout_ms) {
  ::WaitForSingleObject(wake_event_.handle(), timeout_ms);
  wake_event_.Rearm();
}

void MessagePumpDefault::ScheduleWork() { wake_event_.Signal(); }

MessagePumpForUI::MessagePumpForUI() {
  // Gives the thread its message queue now, so that messages posted to it
  // before the loop first waits are not lost.
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

MessagePump::NativeWork MessagePumpForUI::DoNativeWork(MessageFilter* filter) {
  MSG message;
  if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return {};
  if (message.message == WM_QUIT) return {.done = true, .stop_loop = true};
  int flags = filter ? filter->FilterMessage(message) : MessageFilter::kDispatch;
  if (flags & MessageFilter::kDispatch) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return {.done = true, .stop_loop = (flags & MessageFilter::kStopRunLoop) != 0};
}

void MessagePumpForUI::WaitForWork(uint32_t timeout_ms) {
  // MWMO_INPUTAVAILABLE: messages already in the queue but seen by an
  // earlier peek also end the wait.
  HANDLE event = wake_event_.handle();
  ::MsgWaitForMultipleObjectsEx(1, &event, timeout_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  wake_event_.Rearm();
}

void MessagePumpForUI::ScheduleWork() { wake_event_.Signal(); }

MessagePumpForIO::MessagePumpForIO()
    : port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
  PCHECK(port_.is_valid()) << "CreateIoCompletionPort failed";
}

MessagePump::NativeWork MessagePumpForIO::DoNativeWork(MessageFilter* filter) {
  Completion completion;
  if (!deferred_.empty()) {
    completion = deferred_.front();
    deferred_.pop_front();
  } else if (!GetCompletion(0, &completion)) {
    return {};
  }
  completion.handler->OnIOCompleted(completion.context, completion.bytes_transferred,
                                    completion.error);
  return {.done = true};
}

void MessagePumpForIO::WaitForWork(uint32_t timeout_ms) {
  if (!deferred_.empty()) return;
  Completion completion;
  if (GetCompletion(timeout_ms, &completion)) deferred_.push_back(completion);
}

void MessagePumpForIO::ScheduleWork() {
  // One wake-up packet in the port at a time is enough, and keeps a flood of
  // posted tasks from filling the port.
  if (wake_pending_.exchange(true)) return;
  if (!::PostQueuedCompletionStatus(port_.get(), 0, WakeKey(this), nullptr))
    wake_pending_.store(false);
}

bool MessagePumpForIO::RegisterIOHandler(HANDLE file, IOHandler* handler) {
  return ::CreateIoCompletionPort(file, port_.get(), reinterpret_cast<ULONG_PTR>(handler), 1) ==
         port_.get();
}

bool MessagePumpForIO::WaitForIOCompletion(TimeDelta timeout, IOHandler* handler) {
  for (auto it = deferred_.begin(); it != deferred_.end(); ++it) {
    if (it->handler != handler) continue;
    Completion completion = *it;
    deferred_.erase(it);
    handler->OnIOCompleted(completion.context, completion.bytes_transferred, completion.error);
    return true;
  }
  TimeTicks deadline = DeadlineAfter(timeout);
  for (;;) {
    Completion completion;
    if (GetCompletion(ToWaitMilliseconds(deadline, TimeTicksNow()), &completion)) {
      if (completion.handler == handler) {
        handler->OnIOCompleted(completion.context, completion.bytes_transferred, completion.error);
        return true;
      }
      deferred_.push_back(completion);
    }
    if (TimeTicksNow() >= deadline) return false;
  }
}

bool MessagePumpForIO::GetCompletion(uint32_t timeout_ms, Completion* completion) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  BOOL ok = ::GetQueuedCompletionStatus(port_.get(), &bytes, &key, &overlapped, timeout_ms);
  // Without an OVERLAPPED the call itself failed (a time-out) or the packet
  // is the wake-up.
  if (!overlapped) {
    if (ok && key == WakeKey(this)) wake_pending_.store(false);
    return false;
  }
  completion->handler = reinterpret_cast<IOHandler*>(key);
  completion->context = reinterpret_cast<IOContext*>(reinterpret_cast<char*>(overlapped) -
                                                     offsetof(IOContext, overlapped));
  completion->bytes_transferred = bytes;
  completion->error = ok ? 0 : ::GetLastError();
  return true;
}

}  // namespace base
