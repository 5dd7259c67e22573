#include "base/win/object_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/threading/platform_thread.h"

namespace base::win {
namespace {

using std::chrono_literals::operator""ms;

class CountingDelegate : public ObjectWatcher::Delegate {
 public:
  void OnObjectSignaled(HANDLE object) override {
    signaled.push_back(object);
    ++count;
    thread = PlatformThread::CurrentId();
    if (signaled.size() == quit_after && quit) std::move(quit).Run();
  }

  std::vector<HANDLE> signaled;
  std::atomic<int> count{0};  // read by the signalling thread
  PlatformThreadId thread = 0;
  size_t quit_after = 1;
  OnceClosure quit;
};

WaitableEvent AutoResetEvent() {
  return WaitableEvent(WaitableEvent::ResetPolicy::AUTOMATIC,
                       WaitableEvent::InitialState::NOT_SIGNALED);
}

TEST(ObjectWatcherTest, TellsTheDelegateOnTheWatchingThreadOnceOrEachTime) {
  for (bool once : {true, false}) {
    MessageLoop loop(MessageLoop::TYPE_IO);
    WaitableEvent event = AutoResetEvent();
    ObjectWatcher watcher;
    CountingDelegate delegate;
    RunLoop run_loop;
    delegate.quit = run_loop.QuitClosure();
    delegate.quit_after = once ? 1 : 2;
    ASSERT_TRUE(once ? watcher.StartWatchingOnce(event.handle(), &delegate)
                     : watcher.StartWatchingMultipleTimes(event.handle(), &delegate));
    EXPECT_FALSE(watcher.StartWatchingOnce(event.handle(), &delegate));
    std::thread signaller([&] {
      event.Signal();
      // The second signal must find the first consumed to count as another.
      while (delegate.count == 0) PlatformThread::Sleep(1ms);
      event.Signal();
    });
    ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
    signaller.join();
    EXPECT_EQ(delegate.signaled.size(), once ? 1u : 2u);
    EXPECT_EQ(delegate.signaled[0], event.handle());
    EXPECT_EQ(delegate.thread, PlatformThread::CurrentId());
    EXPECT_EQ(watcher.IsWatching(), !once);
  }
}

TEST(ObjectWatcherTest, StoppedWatchTellsNothingEvenOfASignalOnItsWay) {
  MessageLoop loop;
  WaitableEvent event = AutoResetEvent();
  ObjectWatcher watcher;
  CountingDelegate delegate;
  ASSERT_TRUE(watcher.StartWatchingOnce(event.handle(), &delegate));
  event.Signal();
  // Give the wait thread time to post its notice, then stop before it runs.
  PlatformThread::Sleep(50ms);
  EXPECT_TRUE(watcher.StopWatching());
  EXPECT_FALSE(watcher.StopWatching());
  RunLoop().RunUntilIdle();
  EXPECT_TRUE(delegate.signaled.empty());
}

}  // namespace
}  // namespace base::win
