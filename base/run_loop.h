// Runs the calling thread's message loop until told to stop. Made, run and
// destroyed on that thread; Quit, QuitWhenIdle and the closures may be used
// from any thread, and the closures stay safe to run after the RunLoop is
// gone. Each RunLoop runs once, and run loops do not nest.
//
//   base::RunLoop run_loop(&dialog_dispatcher);   // UI loop with a filter
//   controller.Start(run_loop.QuitClosure());
//   run_loop.Run();
#ifndef BASE_RUN_LOOP_H_
#define BASE_RUN_LOOP_H_

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/message_loop/message_filter.h"
#include "base/task/task_runner.h"

namespace base {

class MessageLoop;

class RunLoop {
 public:
  RunLoop();
  // On a UI loop, `filter` (not owned, outlives Run) sees every window
  // message before it is dispatched.
  explicit RunLoop(MessageFilter* filter);
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Returns at once when Quit was called before.
  void Run();
  // Runs what is ready now (tasks posted by those tasks included), then
  // returns.
  void RunUntilIdle();

  // Run returns after the task that is running. From another thread the
  // request is posted, so that the tasks posted before it run first.
  void Quit();
  // Run returns once no task is ready (delayed ones not yet due are left).
  void QuitWhenIdle();

  OnceClosure QuitClosure();

 private:
  friend class MessageLoop;

  enum class QuitKind { kNow, kWhenIdle };
  static void QuitOnOrigin(WeakPtr<RunLoop> run_loop,
                           const scoped_refptr<SingleThreadTaskRunner>& origin, QuitKind kind);
  void QuitHere(QuitKind kind);

  MessageLoop* const loop_;
  MessageFilter* const filter_;
  const scoped_refptr<SingleThreadTaskRunner> origin_task_runner_;
  bool run_called_ = false;
  bool quit_called_ = false;
  bool quit_when_idle_received_ = false;
  WeakPtrFactory<RunLoop> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_RUN_LOOP_H_
