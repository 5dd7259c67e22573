#include "base/threading/sequenced_worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/threading/platform_thread.h"

namespace base {
namespace {

using std::chrono_literals::operator""ms;
using Behavior = TaskShutdownBehavior;

std::shared_ptr<SequencedWorkerPool> MakePool() {
  return std::make_shared<SequencedWorkerPool>(2, "PrefsTaskPool", TaskPriority::USER_VISIBLE);
}

TEST(SequencedWorkerPoolTest, OneTokenRunsInOrderAcrossRunnersWhileTokensRunInParallel) {
  auto pool = MakePool();
  auto token = pool->GetNamedSequenceToken("json_pref_store-a");
  EXPECT_EQ(token, pool->GetNamedSequenceToken("json_pref_store-a"));
  EXPECT_FALSE(token == pool->GetNamedSequenceToken("json_pref_store-b"));
  auto blocking = pool->GetSequencedTaskRunnerWithShutdownBehavior(token, Behavior::BLOCK_SHUTDOWN);
  auto skipping =
      pool->GetSequencedTaskRunnerWithShutdownBehavior(token, Behavior::SKIP_ON_SHUTDOWN);
  auto other = pool->GetSequencedTaskRunner(pool->GetSequenceToken());

  // The first task of the sequence waits for a task of another sequence: it
  // can only end if the two run at the same time.
  WaitableEvent other_ran(WaitableEvent::ResetPolicy::MANUAL,
                          WaitableEvent::InitialState::NOT_SIGNALED);
  WaitableEvent done(WaitableEvent::ResetPolicy::MANUAL, WaitableEvent::InitialState::NOT_SIGNALED);
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  bool parallel = false;
  blocking->PostTask([&] { parallel = other_ran.TimedWait(test::kTestTimeout); });
  other->PostTask([&] { other_ran.Signal(); });
  constexpr int kTasks = 10;
  for (int i = 0; i < kTasks; ++i) {
    (i % 2 ? skipping : blocking)->PostTask([&, i] {
      if (++running > 1) overlapped = true;
      EXPECT_TRUE(blocking->RunsTasksInCurrentSequence());
      PlatformThread::Sleep(1ms);
      order.push_back(i);
      --running;
      if (i == kTasks - 1) done.Signal();
    });
  }
  ASSERT_TRUE(done.TimedWait(test::kTestTimeout));
  EXPECT_TRUE(parallel);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SequencedWorkerPoolTest, ShutdownRunsQueuedBlockingTasksAndReleasesEveryRunner) {
  auto pool = MakePool();
  auto token = pool->GetNamedSequenceToken("json_pref_store-prefs");
  auto writer = pool->GetSequencedTaskRunnerWithShutdownBehavior(token, Behavior::BLOCK_SHUTDOWN);
  auto skipper =
      pool->GetSequencedTaskRunnerWithShutdownBehavior(token, Behavior::SKIP_ON_SHUTDOWN);
  EXPECT_EQ(pool.use_count(), 3);

  WaitableEvent release(WaitableEvent::ResetPolicy::MANUAL,
                        WaitableEvent::InitialState::NOT_SIGNALED);
  std::atomic<int> writes{0};
  std::atomic<bool> skipped_ran{false};
  // The first write holds the sequence until shutdown has begun.
  writer->PostTask([&] {
    EXPECT_TRUE(release.TimedWait(test::kTestTimeout));
    ++writes;
  });
  skipper->PostTask([&] { skipped_ran = true; });
  writer->PostTask([&] { ++writes; });
  // The runners go away now; their queued tasks keep the pool alive.
  writer.reset();
  skipper.reset();
  EXPECT_GT(pool.use_count(), 1);

  std::thread releaser([&] {
    while (!pool->IsShutdownInProgress()) PlatformThread::Sleep(1ms);
    release.Signal();
  });
  pool->Shutdown(0);
  releaser.join();
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(skipped_ran);
  // What the owner waits for at exit: nothing else holds the pool.
  EXPECT_EQ(pool.use_count(), 1);
  EXPECT_FALSE(pool->GetSequencedTaskRunner(token)->PostTask([] {}));
}

TEST(SequencedWorkerPoolTest, BlockingTasksPostedDuringShutdownRunOnlyWithinTheAllowance) {
  for (int allowance : {0, 1}) {
    auto pool = MakePool();
    auto writer = pool->GetSequencedTaskRunner(pool->GetSequenceToken());
    WaitableEvent release(WaitableEvent::ResetPolicy::MANUAL,
                          WaitableEvent::InitialState::NOT_SIGNALED);
    std::atomic<bool> follow_up_ran{false};
    std::atomic<bool> follow_up_accepted{false};
    writer->PostTask([&] {
      EXPECT_TRUE(release.TimedWait(test::kTestTimeout));
      follow_up_accepted = writer->PostTask([&] { follow_up_ran = true; });
    });
    std::thread releaser([&] {
      while (!pool->IsShutdownInProgress()) PlatformThread::Sleep(1ms);
      release.Signal();
    });
    pool->Shutdown(allowance);
    releaser.join();
    EXPECT_EQ(follow_up_accepted, allowance == 1);
    EXPECT_EQ(follow_up_ran, allowance == 1);
  }
}

}  // namespace
}  // namespace base
