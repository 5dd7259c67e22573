/*
 * Drives the scheduler with real threads and checks pool choice, sequencing, shutdown, thread
 * reclaim and replies. Tasks record what they see in locals of the test, and an event or a run
 * loop tells the test when to read them. Waits for tasks have a time limit, so a lost task shows
 * as a failure and not as a hang. The shutdown and sequencing tests rely on the default of one
 * thread per pool.
 */
#include "base/task/task_scheduler/task_scheduler.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/post_task.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/threading/platform_thread.h"
#include "base/threading/sequenced_task_runner_handle.h"

namespace base {
namespace {

using std::chrono_literals::operator""ms;
using Behavior = TaskShutdownBehavior;

WaitableEvent ManualEvent() {
  // Manual reset keeps the event signaled, so a wait that begins after the signal still returns.
  return WaitableEvent(WaitableEvent::ResetPolicy::MANUAL,
                       WaitableEvent::InitialState::NOT_SIGNALED);
}

std::wstring CurrentThreadDescription() {
  using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time because older Windows versions lack the function; the static keeps the
  // result for later calls.
  static const auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription"));
  PWSTR text = nullptr;
  if (!get_description || FAILED(get_description(::GetCurrentThread(), &text))) return L"?";
  std::wstring description = text;
  ::LocalFree(text);
  return description;
}

// Sets its flag when destroyed, to see whether a dropped task was released.
struct DestructionFlag {
  explicit DestructionFlag(std::shared_ptr<std::atomic<bool>> flag) : flag(std::move(flag)) {}
  DestructionFlag(DestructionFlag&&) = default;
  ~DestructionFlag() {
    // A moved-from shared_ptr is null, so moving the task through the queues sets nothing; only
    // the instance that still holds the flag reports.
    if (flag) *flag = true;
  }
  std::shared_ptr<std::atomic<bool>> flag;
};

class TaskSchedulerTest : public testing::Test {
 protected:
  // The empty params give each pool one thread and a 30 second reclaim time. The name becomes the
  // prefix of the thread names.
  TaskSchedulerTest() : scheduler_("Installer") { scheduler_.Start({}); }

  // Runs `task` with `traits` and waits for it.
  void RunAndWait(const TaskTraits& traits, OnceClosure task) {
    // The closure shares ownership of the event, so a task that finishes after the wait timed out
    // still has an event to signal.
    auto done = std::make_shared<WaitableEvent>(WaitableEvent::ResetPolicy::MANUAL,
                                                WaitableEvent::InitialState::NOT_SIGNALED);
    ASSERT_TRUE(scheduler_.PostDelayedTaskWithTraits(
        traits,
        [task = std::move(task), done]() mutable {
          std::move(task).Run();
          done->Signal();
        },
        TimeDelta(0)));
    ASSERT_TRUE(done->TimedWait(test::kTestTimeout));
  }

  TaskScheduler scheduler_;
};

TEST_F(TaskSchedulerTest, TraitsChooseThePoolAndOnlyForegroundBlockingIsAnApartment) {
  struct Case {
    TaskTraits traits;
    const wchar_t* thread_name;
    bool single_threaded_apartment;
  };
  const Case kCases[] = {
      {{.priority = TaskPriority::BACKGROUND}, L"InstallerBackgroundWorker", false},
      {{.priority = TaskPriority::BACKGROUND, .may_block = true},
       L"InstallerBackgroundBlockingWorker",
       false},
      {{.priority = TaskPriority::USER_BLOCKING}, L"InstallerForegroundWorker", false},
      {{.may_block = true}, L"InstallerForegroundBlockingWorker", true},
  };
  // Without thread descriptions the names are not compared, but the apartment check still applies.
  bool has_descriptions =
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription") != nullptr;
  for (const Case& c : kCases) {
    std::wstring name;
    bool single_threaded_apartment = false;
    RunAndWait(c.traits, [&] {
      name = CurrentThreadDescription();
      // Entering the multithreaded apartment fails only in a single-threaded one.
      HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      single_threaded_apartment = hr == RPC_E_CHANGED_MODE;
      // Each successful CoInitializeEx needs its own CoUninitialize, also when the thread had been
      // initialized before; a failed one must not be balanced.
      if (SUCCEEDED(hr)) ::CoUninitialize();
    });
    if (has_descriptions) {
      EXPECT_EQ(name, c.thread_name);
    }
    EXPECT_EQ(single_threaded_apartment, c.single_threaded_apartment) << c.thread_name;
  }
}

TEST_F(TaskSchedulerTest, SequencedRunnerRunsItsTasksInOrderOneAtATime) {
  auto runner = scheduler_.CreateSequencedTaskRunnerWithTraits({.may_block = true});
  EXPECT_FALSE(runner->RunsTasksInCurrentSequence());
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  bool always_on_sequence = true;
  WaitableEvent done = ManualEvent();
  constexpr int kTasks = 20;
  for (int i = 0; i < kTasks; ++i) {
    runner->PostTask([&, i] {
      // The increment returns the new count: 1 when the task is alone, 2 or more when another has
      // not yet reached its decrement.
      if (++running > 1) overlapped = true;
      always_on_sequence &=
          runner->RunsTasksInCurrentSequence() && SequencedTaskRunnerHandle::Get() == runner;
      // Stretches each task, so that an overlap would have time to show.
      PlatformThread::Sleep(1ms);
      order.push_back(i);
      --running;
      // Signaled after the push, and by the last task in posting order, so all 20 entries are
      // there when the test reads them.
      if (i == kTasks - 1) done.Signal();
    });
  }
  ASSERT_TRUE(done.TimedWait(test::kTestTimeout));
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(always_on_sequence);
  ASSERT_EQ(order.size(), static_cast<size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(TaskSchedulerTest, ShutdownRunsBlockingTasksWaitsForRunningOnesAndDropsTheRest) {
  // One thread per pool: the first task holds it, the others queue behind.
  WaitableEvent running = ManualEvent();
  WaitableEvent release = ManualEvent();
  std::atomic<bool> first_done{false};
  std::atomic<bool> blocking_ran{false};
  std::atomic<bool> skipped_ran{false};
  // Shared with the tasks' captures, which set the flag as they are destroyed.
  auto skipped_released = std::make_shared<std::atomic<bool>>(false);
  auto delayed_released = std::make_shared<std::atomic<bool>>(false);
  // Only the behavior varies, so all these tasks go to the same foreground pool and compete for
  // its single thread.
  auto post = [this](Behavior behavior, OnceClosure task, TimeDelta delay = TimeDelta(0)) {
    return scheduler_.PostDelayedTaskWithTraits({.shutdown_behavior = behavior}, std::move(task),
                                                delay);
  };
  ASSERT_TRUE(post(Behavior::SKIP_ON_SHUTDOWN, [&] {
    running.Signal();
    EXPECT_TRUE(release.TimedWait(test::kTestTimeout));
    first_done = true;
  }));
  // The first task must have started before shutdown: a SKIP_ON_SHUTDOWN task still in the queue
  // would be dropped, and nothing would hold shutdown up.
  ASSERT_TRUE(running.TimedWait(test::kTestTimeout));
  ASSERT_TRUE(post(Behavior::SKIP_ON_SHUTDOWN,
                   [&, flag = DestructionFlag(skipped_released)] { skipped_ran = true; }));
  ASSERT_TRUE(post(Behavior::CONTINUE_ON_SHUTDOWN, [&] { skipped_ran = true; }));
  ASSERT_TRUE(post(Behavior::BLOCK_SHUTDOWN, [&] { blocking_ran = true; }));
  // The pool treats any delayed task as SKIP_ON_SHUTDOWN, so this one does not hold shutdown up
  // for its 30 seconds but is dropped and its capture released.
  ASSERT_TRUE(post(
      Behavior::BLOCK_SHUTDOWN,
      [&, flag = DestructionFlag(delayed_released)] { skipped_ran = true; },
      std::chrono::seconds(30)));

  std::atomic<bool> shutdown_returned{false};
  std::thread shutdown([&] {
    scheduler_.Shutdown();
    shutdown_returned = true;
  });
  // Gives the other thread time to enter Shutdown, which the refused post below depends on.
  PlatformThread::Sleep(50ms);
  EXPECT_FALSE(shutdown_returned) << "shutdown must wait for the running task";
  EXPECT_FALSE(post(Behavior::SKIP_ON_SHUTDOWN, [] {}));
  release.Signal();
  shutdown.join();

  EXPECT_TRUE(first_done);
  EXPECT_TRUE(blocking_ran);
  EXPECT_FALSE(skipped_ran);
  EXPECT_TRUE(*skipped_released);
  EXPECT_TRUE(*delayed_released);
  // Once shutdown is complete even BLOCK_SHUTDOWN tasks are refused.
  EXPECT_FALSE(post(Behavior::BLOCK_SHUTDOWN, [] {}));
}

TEST(TaskSchedulerReclaimTest, IdleThreadEndsAfterTheReclaimTimeAndANewOneTakesOver) {
  TaskScheduler scheduler("Reclaim");
  TaskScheduler::WorkerPoolParams quick{.max_threads = 1, .suggested_reclaim_time = 50ms};
  scheduler.Start({quick, quick, quick, quick});
  auto worker = std::make_shared<win::ScopedHandle>();
  WaitableEvent done = ManualEvent();
  for (int round = 0; round < 2; ++round) {
    // The event stays signaled from the first round; without the reset the second wait would
    // return before its task ran.
    done.Reset();
    ASSERT_TRUE(scheduler.PostDelayedTaskWithTraits(
        {},
        [&] {
          // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the
          // test needs a real duplicate to wait on this worker.
          HANDLE thread = nullptr;
          ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                            &thread, SYNCHRONIZE, FALSE, 0);
          worker->reset(thread);
          done.Signal();
        },
        TimeDelta(0)));
    ASSERT_TRUE(done.TimedWait(test::kTestTimeout));
    // A thread handle is signaled when its thread ends, here due after about 50 ms idle. The
    // second round then finds no live worker, and its post must start one.
    EXPECT_EQ(::WaitForSingleObject(worker->get(), 5000), WAIT_OBJECT_0)
        << "the idle thread did not end";
  }
}

TEST(PostTaskTest, ReplyRunsOnThePostingSequenceAfterTheTask) {
  test::ScopedTaskScheduler scheduler;
  MessageLoop loop;
  RunLoop run_loop;
  PlatformThreadId task_thread = 0;
  PlatformThreadId reply_thread = 0;
  ASSERT_TRUE(PostTaskWithTraitsAndReply(
      {.may_block = true}, [&] { task_thread = PlatformThread::CurrentId(); },
      [&] {
        reply_thread = PlatformThread::CurrentId();
        run_loop.Quit();
      }));
  ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
  // Zero is the initial value, so this shows that the task ran.
  EXPECT_NE(task_thread, 0u);
  EXPECT_NE(task_thread, PlatformThread::CurrentId());
  EXPECT_EQ(reply_thread, PlatformThread::CurrentId());
}

}  // namespace
}  // namespace base
