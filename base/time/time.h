// Durations and points in time. TimeDelta is a std::chrono duration; TimeTicks
// is the monotonic clock, which only task runners and the tests' mock clock
// should read, so that waits can be tested without waiting.
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <chrono>
#include <cstdint>

namespace base {

using TimeDelta = std::chrono::milliseconds;
using TimeTicks = std::chrono::steady_clock::time_point;

inline TimeTicks TimeTicksNow() { return std::chrono::steady_clock::now(); }

// The Win32 wait functions take whole milliseconds, with all bits set meaning
// "no time-out".
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// The time-out for a Win32 wait of `delay`: negative waits do not wait, and a
// delay too long to express waits forever.
constexpr uint32_t ToWaitMilliseconds(TimeDelta delay) {
  if (delay.count() <= 0) return 0;
  if (delay.count() >= static_cast<int64_t>(kWaitForever)) return kWaitForever;
  return static_cast<uint32_t>(delay.count());
}

// `now` + `delay`, saturating: a delay too long to represent, such as
// TimeDelta::max(), means a deadline that never comes.
inline TimeTicks DeadlineAfter(TimeDelta delay, TimeTicks now = TimeTicksNow()) {
  if (delay >= std::chrono::duration_cast<TimeDelta>(TimeTicks::max() - now))
    return TimeTicks::max();
  return now + delay;
}

// The time-out for a wait that must not end before `deadline`: rounded up, so
// that a waiter woken by its time-out finds the deadline passed rather than
// spinning through sub-millisecond waits.
inline uint32_t ToWaitMilliseconds(TimeTicks deadline, TimeTicks now) {
  if (deadline <= now) return 0;
  return ToWaitMilliseconds(std::chrono::ceil<TimeDelta>(deadline - now));
}

}  // namespace base

#endif  // BASE_TIME_TIME_H_
