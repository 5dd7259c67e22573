/*
 * Runs real message loops on the test's own thread and checks task order, quitting, posts from
 * other threads, window messages, filters and pipe completions. A loop is set up before the run
 * loop, window or pipe that needs it; then work is posted or a read started, and the run or wait
 * comes last. Helper threads only post, write or ask to quit, while the tasks themselves run on
 * the test's thread, so results are kept in plain variables without locks. The run loops that need
 * a quit go through RunLoopWithTimeout, whose false result fails the test.
 */
#include "base/message_loop/message_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using std::chrono_literals::operator""ms;

TEST(MessageLoopTest, ImmediateTasksInPostingOrderDelayedOnesByTheirDueTime) {
  MessageLoop loop;
  scoped_refptr<SingleThreadTaskRunner> runner = ThreadTaskRunnerHandle::Get();
  EXPECT_EQ(runner, loop.task_runner());
  EXPECT_EQ(MessageLoop::current(), &loop);

  std::string order;
  // Taken before the posts, so the 60 ms delay cannot begin earlier than this. That makes the
  // final check a lower bound only, which a slow machine cannot break.
  TimeTicks start = runner->NowTicks();
  TimeDelta late_task_ran_after{};
  RunLoop run_loop;
  // The task due last is posted first: a loop that went by posting order alone would put "late" at
  // the front. It also ends the run, so everything else has to run before it.
  runner->PostDelayedTask(
      [&] {
        order += "late,";
        late_task_ran_after = std::chrono::duration_cast<TimeDelta>(runner->NowTicks() - start);
        run_loop.Quit();
      },
      60ms);
  runner->PostDelayedTask([&] { order += "soon,"; }, 20ms);
  runner->PostTask([&] { order += "a,"; });
  // While this task runs, "c" is already queued, so the task it posts lands behind "c" and not
  // directly after "b".
  runner->PostTask([&] {
    order += "b,";
    runner->PostTask([&] { order += "posted by b,"; });
  });
  runner->PostTask([&] { order += "c,"; });
  ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
  EXPECT_EQ(order, "a,b,c,posted by b,soon,late,");
  EXPECT_GE(late_task_ran_after, 60ms);
}

TEST(MessageLoopTest, QuitWhenIdleLeavesDelayedTasksThatAreNotDue) {
  MessageLoop loop;
  int ran = 0;
  // Adds 100 so that a wrong early run is plain to see: the count would be 102 instead of 2.
  loop.task_runner()->PostDelayedTask([&] { ran += 100; }, std::chrono::seconds(30));
  loop.task_runner()->PostTask([&] {
    ++ran;
    // Posted in the middle of the run: the loop is idle only once this task has run too, which
    // makes the count 1 + 1 = 2.
    ThreadTaskRunnerHandle::Get()->PostTask([&] { ++ran; });
  });
  RunLoop().RunUntilIdle();
  EXPECT_EQ(ran, 2);
}

TEST(MessageLoopTest, QuitClosuresWorkFromOtherThreadsAndAfterTheRunLoopIsGone) {
  MessageLoop loop;
  std::vector<int> ran;
  OnceClosure stale_quit;
  {
    RunLoop run_loop;
    stale_quit = run_loop.QuitClosure();
    // The runner and the quit closure are moved or copied into the thread's lambda. It is mutable
    // because running a OnceClosure consumes it, which a const capture would not allow.
    std::thread other([&, runner = loop.task_runner(), quit = run_loop.QuitClosure()]() mutable {
      runner->PostTask([&] { ran.push_back(1); });
      std::move(quit).Run();
      // Posted after the quit request: left for a later run.
      runner->PostTask([&] { ran.push_back(2); });
    });
    // Joined before the run starts, so both tasks and the quit request are already waiting. The
    // run must still do task 1, posted ahead of the request, and stop before task 2.
    other.join();
    ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
    EXPECT_EQ(ran, std::vector<int>{1});
  }
  // The run loop this closure belongs to has been destroyed. Running it must neither touch that
  // object nor stop the next run, which still has task 2 to do.
  std::thread([quit = std::move(stale_quit)]() mutable { std::move(quit).Run(); }).join();
  RunLoop().RunUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// Posts from another thread wake the loop once per burst; a wake lost between
// the loop's wait and its look for work would leave the last burst unrun.
TEST(MessageLoopTest, BurstsPostedFromAnotherThreadAllRunWhetherTheLoopSleepsOrWorks) {
  // The two types sleep differently: the default pump waits on its event alone, the UI pump on the
  // event and the window message queue together.
  for (MessageLoop::Type type : {MessageLoop::TYPE_DEFAULT, MessageLoop::TYPE_UI}) {
    MessageLoop loop(type);
    constexpr int kBursts = 50;
    constexpr int kTasksPerBurst = 200;
    int ran = 0;
    RunLoop run_loop;
    // Only the tasks touch the counter, and they run on the loop's thread, so it need not be
    // atomic.
    std::thread other([&, runner = loop.task_runner()] {
      for (int burst = 0; burst < kBursts; ++burst) {
        for (int task = 0; task < kTasksPerBurst; ++task) runner->PostTask([&] { ++ran; });
        // Every other burst finds the loop asleep.
        if (burst % 2) std::this_thread::sleep_for(1ms);
      }
      // Posted as a task behind the 50 * 200 = 10000 others, so posting order puts the quit after
      // the last increment.
      runner->PostTask(run_loop.QuitClosure());
    });
    const bool quit = test::RunLoopWithTimeout(run_loop);
    // Joined before the assertion, because a failed ASSERT returns from the test and destroying a
    // thread that is still joinable ends the process.
    other.join();
    ASSERT_TRUE(quit) << "loop type " << type;
    EXPECT_EQ(ran, kBursts * kTasksPerBurst) << "loop type " << type;
  }
}

TEST(MessageLoopTest, RunnerRefusesTasksOnceTheLoopIsGoneAndDropsQueuedOnes) {
  struct Flag {
    ~Flag() { *destroyed = true; }
    bool* destroyed;
  };
  // Both flags live outside the loop's block, since a closure's destructor writes through its
  // pointer as late as the loop's own destruction.
  bool queued_destroyed = false;
  bool refused_destroyed = false;
  // This reference outlives the loop, so the runner can still be asked to post after the loop is
  // gone.
  scoped_refptr<SingleThreadTaskRunner> runner;
  {
    MessageLoop loop;
    runner = loop.task_runner();
    EXPECT_TRUE(runner->RunsTasksInCurrentSequence());
    // Asked from a second thread while the loop still exists: the answer depends on the calling
    // thread, not just on the loop being alive.
    std::thread([&] { EXPECT_FALSE(runner->RunsTasksInCurrentSequence()); }).join();
    runner->PostTask([flag = Flag{&queued_destroyed}] {});
  }
  EXPECT_TRUE(queued_destroyed);
  EXPECT_FALSE(ThreadTaskRunnerHandle::IsSet());
  EXPECT_FALSE(runner->PostTask([flag = Flag{&refused_destroyed}] {}));
  EXPECT_TRUE(refused_destroyed);
}

// A message-only window that records the messages it receives.
class RecordingWindow {
 public:
  // The window class stays registered for the life of the process. When a second window is made,
  // registration fails, the result is ignored, and the window is created from the class already
  // there.
  RecordingWindow() {
    WNDCLASSEXW window_class{.cbSize = sizeof(window_class),
                             .lpfnWndProc = &WindowProc,
                             .hInstance = ::GetModuleHandleW(nullptr),
                             .lpszClassName = kClassName};
    ::RegisterClassExW(&window_class);
    // Passing the object as the creation parameter lets WindowProc find it while this call is
    // still running, before hwnd_ is set.
    hwnd_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), this);
  }
  ~RecordingWindow() { ::DestroyWindow(hwnd_); }

  HWND hwnd() const { return hwnd_; }
  const std::vector<UINT>& received() const { return received_; }

 private:
  static constexpr const wchar_t* kClassName = L"MessageLoopTestWindow";

  // Windows calls a plain function, so the object's address is stored in the window's user data
  // when WM_NCCREATE arrives and read back for later messages.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for a message that comes before WM_NCCREATE, hence the check below.
    auto* self = reinterpret_cast<RecordingWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Leaves out system messages such as those for creation and destruction, so tests can compare
    // the whole list with just what they posted. Recorded messages still go on to DefWindowProcW.
    if (self && message >= WM_APP) self->received_.push_back(message);
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  HWND hwnd_ = nullptr;
  std::vector<UINT> received_;
};

constexpr UINT kPlainMessage = WM_APP + 1;
constexpr UINT kConsumedMessage = WM_APP + 2;
constexpr UINT kLastMessage = WM_APP + 3;

// Consumes one kind of message and ends the run loop after another.
class TestFilter : public MessageFilter {
 public:
  int FilterMessage(const MSG& message) override {
    switch (message.message) {
      case kConsumedMessage:
        // Neither flag set: the pump drops the message without dispatching it and the loop goes
        // on.
        return 0;
      case kLastMessage:
        // The pump dispatches first and reports the stop afterwards, so the window still receives
        // this message.
        return kDispatch | kStopRunLoop;
      default:
        return kDispatch;
    }
  }
};

TEST(MessageLoopTest, UILoopDispatchesWindowMessagesBetweenTasks) {
  MessageLoop loop(MessageLoop::TYPE_UI);
  RecordingWindow window;
  ASSERT_TRUE(window.hwnd());
  RunLoop run_loop;
  int tasks_seen_message = 0;
  // A chain of tasks that goes on until the window got the message posted
  // from another thread: both kinds of work are served.
  RepeatingClosure poll = [&] {
    if (!window.received().empty()) {
      ++tasks_seen_message;
      run_loop.Quit();
      return;
    }
    // Posting itself again instead of looping here returns control to the loop, which needs the
    // gap to dispatch the window message.
    ThreadTaskRunnerHandle::Get()->PostTask(poll);
  };
  loop.task_runner()->PostTask(poll);
  std::thread([hwnd = window.hwnd()] { ::PostMessageW(hwnd, kPlainMessage, 0, 0); }).join();
  ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
  EXPECT_EQ(window.received(), std::vector<UINT>{kPlainMessage});
  // The poll that sees the message quits without posting itself again, so it can count only once.
  EXPECT_EQ(tasks_seen_message, 1);
}

TEST(MessageLoopTest, FilterSeesMessagesFirstAndCanConsumeThemOrStopTheLoop) {
  MessageLoop loop(MessageLoop::TYPE_UI);
  RecordingWindow window;
  TestFilter filter;
  RunLoop run_loop(&filter);
  // All four are queued before the run. The first is dispatched, the second consumed, the third
  // dispatched and ends the run, so the fourth is never delivered and the window records two.
  for (UINT message : {kPlainMessage, kConsumedMessage, kLastMessage, kPlainMessage})
    ::PostMessageW(window.hwnd(), message, 0, 0);
  ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
  EXPECT_EQ(window.received(), (std::vector<UINT>{kPlainMessage, kLastMessage}));
}

TEST(MessageLoopTest, UILoopEndsOnWMQuit) {
  MessageLoop loop(MessageLoop::TYPE_UI);
  RunLoop run_loop;
  // Nothing calls Quit here: the UI pump takes WM_QUIT off the queue and asks for the stop itself,
  // without showing it to a filter or window.
  loop.task_runner()->PostTask([] { ::PostQuitMessage(0); });
  EXPECT_TRUE(test::RunLoopWithTimeout(run_loop));
}

// Reads one overlapped message from a pipe through the loop's port.
class PipeReader : public IOHandler {
 public:
  explicit PipeReader(HANDLE pipe) : pipe_(pipe) {}

  // A read that finishes at once and one left pending both count as started, as either way the
  // result arrives as a packet at the port. The byte count comes with that packet, so none is
  // asked for here.
  bool StartRead() {
    return ::ReadFile(pipe_, buffer_, sizeof(buffer_), nullptr, &context_.overlapped) ||
           ::GetLastError() == ERROR_IO_PENDING;
  }

  // Copies exactly the transferred bytes, since the buffer has no terminator; a cancelled read
  // with 0 bytes gives an empty string. The closure is optional: tests that wait for the
  // completion directly leave it unset.
  void OnIOCompleted(IOContext* context, DWORD bytes_transferred, DWORD error) override {
    EXPECT_EQ(context, &context_);
    error_ = error;
    data_.assign(buffer_, bytes_transferred);
    if (on_read_) std::move(on_read_).Run();
  }

  // The system writes to this and to the buffer until the read completes, so the reader must stay
  // at the same address while a read is pending.
  IOContext context_;
  char buffer_[64];
  std::string data_;
  DWORD error_ = ERROR_SUCCESS;
  OnceClosure on_read_;

 private:
  HANDLE pipe_;
};

// The server end only reads, and must be opened as overlapped for its reads to complete through a
// port. One instance is allowed per name, so each test uses its own.
win::ScopedFileHandle CreatePipeServer(const wchar_t* name) {
  return win::ScopedFileHandle(::CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0,
                                                  4096, 0, nullptr));
}

// Opened without the overlapped flag, so a write returns only when it is done. Opening the name
// connects to the existing server instance, which therefore must be created first.
win::ScopedFileHandle ConnectPipeClient(const wchar_t* name) {
  return win::ScopedFileHandle(
      ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// An I/O loop whose reader waits on the server end of a connected pipe.
class MessageLoopPipeTest : public testing::Test {
 protected:
  // The handle is tied to the port before the read starts, or its completion would not arrive
  // there. A failed ASSERT returns only from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void ConnectAndRead(const wchar_t* pipe_name) {
    server_ = CreatePipeServer(pipe_name);
    ASSERT_TRUE(server_.is_valid());
    client_ = ConnectPipeClient(pipe_name);
    ASSERT_TRUE(client_.is_valid());
    reader_.emplace(server_.get());
    ASSERT_TRUE(loop_.RegisterIOHandler(server_.get(), &*reader_));
    ASSERT_TRUE(reader_->StartRead());
  }

  // Declared first, so it is destroyed after the reader and both pipe handles.
  MessageLoop loop_{MessageLoop::TYPE_IO};
  win::ScopedFileHandle server_;
  win::ScopedFileHandle client_;
  std::optional<PipeReader> reader_;
};

TEST_F(MessageLoopPipeTest, IOLoopDeliversOverlappedCompletionsToTheirHandler) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndRead(L"\\\\.\\pipe\\message_loop_test_completion"));
  RunLoop run_loop;
  reader_->on_read_ = run_loop.QuitClosure();
  // The write is over before the run begins, so the loop must find a completion that was queued
  // while it was not running.
  std::thread([this] {
    DWORD written = 0;
    ::WriteFile(client_.get(), "hello", 5, &written, nullptr);
  }).join();
  ASSERT_TRUE(test::RunLoopWithTimeout(run_loop));
  EXPECT_EQ(reader_->data_, "hello");
  EXPECT_EQ(reader_->error_, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(MessageLoopPipeTest, WaitForIOCompletionCollectsACancelledRead) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndRead(L"\\\\.\\pipe\\message_loop_test_cancel"));
  ::CancelIo(server_.get());
  // Cancelling does not remove the read: it still completes, with ERROR_OPERATION_ABORTED. The
  // wait calls the handler itself, without a run loop.
  EXPECT_TRUE(loop_.WaitForIOCompletion(test::kTestTimeout, &*reader_));
  EXPECT_EQ(reader_->error_, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

// A wait with no time-out lasts until the completion comes, however late.
TEST_F(MessageLoopPipeTest, WaitForIOCompletionWithoutTimeOutWaitsForALateCompletion) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndRead(L"\\\\.\\pipe\\message_loop_test_late"));
  // The delay lets the wait below go to sleep before there is anything to collect.
  std::thread writer([pipe = client_.get()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DWORD written = 0;
    ::WriteFile(pipe, "late", 4, &written, nullptr);
  });
  // A deadline that overflowed into the past would make this return false before the write. It is
  // not an ASSERT, because the writer must be joined even on failure.
  EXPECT_TRUE(loop_.WaitForIOCompletion(TimeDelta::max(), &*reader_));
  writer.join();
  EXPECT_EQ(reader_->data_, "late");
}

}  // namespace
}  // namespace base
