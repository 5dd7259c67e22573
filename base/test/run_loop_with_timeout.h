// Bounded waits for tests, so that a fault fails the test rather than hanging
// the whole run. Generous, since a loaded machine under Wine is slow.
#ifndef BASE_TEST_RUN_LOOP_WITH_TIMEOUT_H_
#define BASE_TEST_RUN_LOOP_WITH_TIMEOUT_H_

#include <chrono>

#include "base/run_loop.h"
#include "base/time/time.h"

namespace base::test {

inline constexpr TimeDelta kTestTimeout = std::chrono::seconds(10);

// Runs `run_loop` on the current thread's loop until it is quit, or until
// `timeout` passed. Returns false on time-out.
[[nodiscard]] bool RunLoopWithTimeout(RunLoop& run_loop, TimeDelta timeout = kTestTimeout);

}  // namespace base::test

#endif  // BASE_TEST_RUN_LOOP_WITH_TIMEOUT_H_
