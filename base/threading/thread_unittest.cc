#include "base/threading/thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/waitable_event.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/threading/platform_thread.h"

namespace base {
namespace {

using std::chrono_literals::operator""ms;

// Records, on the thread itself, what ran there and in which order.
class RecordingThread : public Thread {
 public:
  RecordingThread() : Thread("Package fetcher worker") {}
  ~RecordingThread() override { Stop(); }

  std::vector<std::string> log;  // written on the thread, read after Stop

 protected:
  void Init() override { log.push_back("init"); }
  void CleanUp() override { log.push_back("cleanup"); }
};

TEST(ThreadTest, StopRunsThePostedTasksBetweenInitAndCleanUp) {
  RecordingThread thread;
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();
  for (int i = 0; i < 3; ++i) {
    runner->PostTask([&thread, i] {
      PlatformThread::Sleep(10ms);
      thread.log.push_back("task " + std::to_string(i));
    });
  }
  runner->PostDelayedTask([&thread] { thread.log.push_back("never due"); },
                          std::chrono::seconds(30));
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.task_runner(), nullptr);
  EXPECT_EQ(thread.log,
            (std::vector<std::string>{"init", "task 0", "task 1", "task 2", "cleanup"}));
  EXPECT_FALSE(runner->PostTask([] {}));
}

TEST(ThreadTest, RunsTheRequestedLoopTypeUnderItsName) {
  Thread thread("Installer IPC thread");
  ASSERT_TRUE(thread.StartWithOptions({MessageLoop::TYPE_IO}));
  WaitableEvent done(WaitableEvent::ResetPolicy::MANUAL, WaitableEvent::InitialState::NOT_SIGNALED);
  MessageLoop::Type type = MessageLoop::TYPE_DEFAULT;
  PlatformThreadId id = 0;
  std::wstring description;
  thread.task_runner()->PostTask([&] {
    type = MessageLoop::current()->type();
    id = PlatformThread::CurrentId();
    using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription"));
    PWSTR text = nullptr;
    if (get_description && SUCCEEDED(get_description(::GetCurrentThread(), &text))) {
      description = text;
      ::LocalFree(text);
    }
    done.Signal();
  });
  ASSERT_TRUE(done.TimedWait(test::kTestTimeout));
  EXPECT_EQ(type, MessageLoop::TYPE_IO);
  EXPECT_NE(id, PlatformThread::CurrentId());
  // Systems without thread descriptions have nothing to compare.
  if (::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")) {
    EXPECT_EQ(description, L"Installer IPC thread");
  }
}

}  // namespace
}  // namespace base
