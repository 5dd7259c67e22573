// How a message loop's thread sleeps and what else it serves between tasks:
// nothing (default), window messages (UI) or I/O completions (IO). Owned by
// the loop and used on its thread, except ScheduleWork.
#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>

#include "base/message_loop/io_handler.h"
#include "base/message_loop/message_filter.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace base {

class MessagePump {
 public:
  struct NativeWork {
    bool done = false;       // something was handled
    bool stop_loop = false;  // and it asked the run loop to end
  };

  virtual ~MessagePump() = default;

  // Handles one window message or I/O completion that is ready, without
  // waiting. `filter` (may be null) sees window messages first.
  virtual NativeWork DoNativeWork(MessageFilter* filter) = 0;
  // Sleeps until ScheduleWork is called, native work is ready, or
  // `timeout_ms` (kWaitForever for none) passed.
  virtual void WaitForWork(uint32_t timeout_ms) = 0;
  // Wakes WaitForWork. Any thread.
  virtual void ScheduleWork() = 0;
};

// The event that wakes a sleeping loop. A flood of tasks posted from another
// thread sets it once until the loop has woken: every set is a kernel call
// (a server round trip under Wine), and once awake the loop runs every queued
// task before it sleeps again.
class WakeEvent {
 public:
  WakeEvent();

  HANDLE handle() const { return event_.get(); }
  // Any thread.
  void Signal();
  // The loop's thread, after its wait returned and before it looks for work:
  // tasks posted from here on set the event again.
  void Rearm() { pending_.store(false); }

 private:
  win::ScopedHandle event_;
  std::atomic<bool> pending_{false};
};

class MessagePumpDefault : public MessagePump {
 public:
  MessagePumpDefault();

  NativeWork DoNativeWork(MessageFilter* filter) override { return {}; }
  void WaitForWork(uint32_t timeout_ms) override;
  void ScheduleWork() override;

 private:
  WakeEvent wake_event_;
};

class MessagePumpForUI : public MessagePump {
 public:
  MessagePumpForUI();

  NativeWork DoNativeWork(MessageFilter* filter) override;
  void WaitForWork(uint32_t timeout_ms) override;
  void ScheduleWork() override;

 private:
  WakeEvent wake_event_;
};

class MessagePumpForIO : public MessagePump {
 public:
  MessagePumpForIO();

  NativeWork DoNativeWork(MessageFilter* filter) override;
  void WaitForWork(uint32_t timeout_ms) override;
  void ScheduleWork() override;

  // False (with the thread's last error set) when the handle cannot be
  // associated with the port.
  bool RegisterIOHandler(HANDLE file, IOHandler* handler);
  // Waits up to `timeout` for a completion meant for `handler` and delivers
  // it; completions for other handlers are kept for the loop.
  bool WaitForIOCompletion(TimeDelta timeout, IOHandler* handler);

 private:
  struct Completion {
    IOHandler* handler;
    IOContext* context;
    DWORD bytes_transferred;
    DWORD error;
  };

  // Takes one packet off the port. False on time-out or on the wake-up
  // packet, which is consumed here.
  bool GetCompletion(uint32_t timeout_ms, Completion* completion);

  win::ScopedHandle port_;
  std::atomic<bool> wake_pending_{false};
  std::deque<Completion> deferred_;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_H_
