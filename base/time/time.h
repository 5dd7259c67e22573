// Durations and points in time. TimeDelta is a std::chrono duration; TimeTicks
// is the monotonic clock, which only task runners and the tests' mock clock
// should read, so that waits can be tested without waiting.
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <chrono>

namespace base {

using TimeDelta = std::chrono::milliseconds;
using TimeTicks = std::chrono::steady_clock::time_point;

inline TimeTicks TimeTicksNow() { return std::chrono::steady_clock::now(); }

}  // namespace base

#endif  // BASE_TIME_TIME_H_
