#include "base/synchronization/waitable_event.h"

#include <utility>

#include "base/logging.h"

namespace base {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy, InitialState initial_state)
    : event_(::CreateEventW(nullptr, reset_policy == ResetPolicy::MANUAL,
                            initial_state == InitialState::SIGNALED, nullptr)) {
  // Without the event no wait could ever end: nothing sensible goes on.
  PCHECK(event_.is_valid()) << "CreateEvent failed";
}

WaitableEvent::WaitableEvent(win::ScopedHandle event) : event_(std::move(event)) {
  CHECK(event_.is_valid());
}

void WaitableEvent::Signal() { ::SetEvent(event_.get()); }

void WaitableEvent::Reset() { ::ResetEvent(event_.get()); }

void WaitableEvent::Wait() {
  DWORD result = ::WaitForSingleObject(event_.get(), INFINITE);
  PCHECK(result == WAIT_OBJECT_0) << "WaitForSingleObject failed";
}

bool WaitableEvent::TimedWait(TimeDelta max_time) {
  // Beyond the Win32 limit (49 days) a wait is as good as endless.
  if (ToWaitMilliseconds(max_time) == kWaitForever) {
    Wait();
    return true;
  }
  // The deadline is kept on the monotonic clock, so that a wait that ends
  // early (rounding) is resumed for what remains.
  TimeTicks deadline = DeadlineAfter(max_time);
  for (;;) {
    DWORD result =
        ::WaitForSingleObject(event_.get(), ToWaitMilliseconds(deadline, TimeTicksNow()));
    if (result == WAIT_OBJECT_0) return true;
    PCHECK(result == WAIT_TIMEOUT) << "WaitForSingleObject failed";
    if (TimeTicksNow() >= deadline) return false;
  }
}

}  // namespace base
