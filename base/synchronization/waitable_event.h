// A Win32 event with an owner: one thread waits until another signals. The
// handle may also be given to WaitForMultipleObjects or another process.
// Every method may be called from any thread.
#ifndef BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include <windows.h>

#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace base {

class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { SIGNALED, NOT_SIGNALED };

  WaitableEvent(ResetPolicy reset_policy, InitialState initial_state);
  // Takes ownership of an event made elsewhere (a named one, say).
  explicit WaitableEvent(win::ScopedHandle event);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent() = default;

  void Signal();
  void Reset();
  // An automatic-reset event is reset by the wait that it ends.
  void Wait();
  // Returns whether the event was signalled before `max_time` passed.
  bool TimedWait(TimeDelta max_time);

  HANDLE handle() const { return event_.get(); }

 private:
  win::ScopedHandle event_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
