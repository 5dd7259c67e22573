#include "base/threading/thread.h"

#include <utility>

#include "base/logging.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/platform_thread.h"

namespace base {

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() { Stop(); }

bool Thread::Start() { return StartWithOptions(Options()); }

bool Thread::StartWithOptions(const Options& options) {
  if (thread_.joinable()) return false;
  WaitableEvent started(WaitableEvent::ResetPolicy::MANUAL,
                        WaitableEvent::InitialState::NOT_SIGNALED);
  thread_ = std::thread([this, &started, type = options.message_loop_type] {
    PlatformThread::SetName(name_);
    MessageLoop loop(type);
    RunLoop run_loop;
    run_loop_ = &run_loop;
    {
      std::lock_guard hold(lock_);
      task_runner_ = loop.task_runner();
    }
    started.Signal();
    Init();
    run_loop.Run();
    CleanUp();
    run_loop_ = nullptr;
  });
  // Waiting here lets the caller post at once; the new thread only builds
  // its loop before it signals.
  started.Wait();
  return true;
}

void Thread::Stop() {
  if (!thread_.joinable()) return;
  scoped_refptr<SingleThreadTaskRunner> runner = task_runner();
  CHECK(!runner->RunsTasksInCurrentSequence()) << "a thread cannot stop itself: " << name_;
  // Queued behind what was posted before, so that those tasks run first. The
  // post fails only when the loop ended by itself (WM_QUIT on a UI loop).
  runner->PostTask([this] { run_loop_->Quit(); });
  thread_.join();
  std::lock_guard hold(lock_);
  task_runner_ = nullptr;
}

bool Thread::IsRunning() const { return thread_.joinable(); }

scoped_refptr<SingleThreadTaskRunner> Thread::task_runner() const {
  std::lock_guard hold(lock_);
  return task_runner_;
}

}  // namespace base
