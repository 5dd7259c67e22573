// A named thread that runs a message loop until it is stopped:
//
//   base::Thread ipc_thread("Installer IPC thread");
//   ipc_thread.StartWithOptions({base::MessageLoop::TYPE_IO});
//   ipc_thread.task_runner()->PostTask(...);
//
// Started, stopped and destroyed on one owning thread; task_runner() may be
// used from any. A subclass may override Init and CleanUp, which run on the
// new thread around the loop; such a subclass must call Stop in its own
// destructor, since by the time this class's destructor runs the overrides
// are gone.
#ifndef BASE_THREADING_THREAD_H_
#define BASE_THREADING_THREAD_H_

#include <mutex>
#include <string>
#include <thread>

#include "base/message_loop/message_loop.h"
#include "base/task/task_runner.h"

namespace base {

class RunLoop;

class Thread {
 public:
  struct Options {
    MessageLoop::Type message_loop_type = MessageLoop::TYPE_DEFAULT;
  };

  explicit Thread(std::string name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Returns once the new thread's loop accepts tasks. False when the thread
  // is running already.
  bool Start();
  bool StartWithOptions(const Options& options);

  // Runs the tasks posted before this call, then ends the loop and joins the
  // thread; tasks posted later, and delayed ones not yet due, are dropped.
  // Does nothing when the thread is not running. Not from the thread itself.
  void Stop();

  bool IsRunning() const;
  // Null when the thread is not running.
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;
  const std::string& thread_name() const { return name_; }

 protected:
  // On the new thread, after its loop exists and before it runs tasks.
  virtual void Init() {}
  // On the new thread, after its loop ended and before it is destroyed.
  virtual void CleanUp() {}

 private:
  const std::string name_;
  std::thread thread_;

  mutable std::mutex lock_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  RunLoop* run_loop_ = nullptr;  // only touched on the thread itself
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_H_
