#include "base/synchronization/waitable_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/test/run_loop_with_timeout.h"

namespace base {
namespace {

using std::chrono_literals::operator""ms;
using Policy = WaitableEvent::ResetPolicy;
using State = WaitableEvent::InitialState;

TEST(WaitableEventTest, ResetPolicyDecidesWhetherAWaitConsumesTheSignal) {
  struct Case {
    Policy policy;
    bool signaled_after_wait;
  };
  for (const Case& c : {Case{Policy::MANUAL, true}, Case{Policy::AUTOMATIC, false}}) {
    WaitableEvent event(c.policy, State::SIGNALED);
    event.Wait();
    EXPECT_EQ(event.TimedWait(0ms), c.signaled_after_wait);
    event.Reset();
    EXPECT_FALSE(event.TimedWait(0ms));
  }
}

TEST(WaitableEventTest, TimedWaitEndsOnSignalFromAnotherThreadOrAfterItsTime) {
  WaitableEvent event(Policy::MANUAL, State::NOT_SIGNALED);
  TimeTicks start = TimeTicksNow();
  EXPECT_FALSE(event.TimedWait(50ms));
  EXPECT_GE(TimeTicksNow() - start, 50ms);

  std::thread signaller([&event] { event.Signal(); });
  EXPECT_TRUE(event.TimedWait(test::kTestTimeout));
  signaller.join();
  EXPECT_EQ(::WaitForSingleObject(event.handle(), 0), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace base
