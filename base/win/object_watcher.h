// Tells a delegate, on the sequence that started the watch, when a kernel
// object (a process, an event) is signalled: a process's end, a named event
// set by another process. Works on every kind of message loop and on pool
// sequences; the wait itself happens on a system wait thread. Started,
// stopped and destroyed on one sequence.
#ifndef BASE_WIN_OBJECT_WATCHER_H_
#define BASE_WIN_OBJECT_WATCHER_H_

#include <windows.h>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/task_runner.h"

namespace base::win {

class ObjectWatcher {
 public:
  class Delegate {
   public:
    virtual void OnObjectSignaled(HANDLE object) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  ObjectWatcher();
  ObjectWatcher(const ObjectWatcher&) = delete;
  ObjectWatcher& operator=(const ObjectWatcher&) = delete;
  ~ObjectWatcher();

  // `object` (not owned) must stay open while watched. The delegate is told
  // once, after which the watch has ended (and may be started again from
  // the delegate). False when a watch is running or the system refuses.
  bool StartWatchingOnce(HANDLE object, Delegate* delegate);
  // Tells the delegate each time the object is found signalled, until
  // StopWatching: for automatic-reset events.
  bool StartWatchingMultipleTimes(HANDLE object, Delegate* delegate);

  // After it returns the delegate is not told any more, even of a signal
  // already on its way. Returns whether a watch was running.
  bool StopWatching();
  bool IsWatching() const { return object_ != nullptr; }

 private:
  bool StartWatching(HANDLE object, Delegate* delegate, bool once);
  static void CALLBACK OnWaitDone(void* self, BOOLEAN timed_out);
  void Signal();

  HANDLE object_ = nullptr;
  HANDLE wait_ = nullptr;
  Delegate* delegate_ = nullptr;
  bool once_ = true;
  scoped_refptr<SequencedTaskRunner> task_runner_;
  // Posted from the wait thread; read there only while the wait exists.
  RepeatingClosure signal_callback_;
  WeakPtrFactory<ObjectWatcher> weak_factory_{this};
};

}  // namespace base::win

#endif  // BASE_WIN_OBJECT_WATCHER_H_
