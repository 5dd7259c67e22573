#include "base/run_loop.h"

#include <utility>

#include "base/logging.h"
#include "base/message_loop/message_loop.h"

namespace base {

RunLoop::RunLoop() : RunLoop(nullptr) {}

RunLoop::RunLoop(MessageFilter* filter)
    : loop_(MessageLoop::current()),
      filter_(filter),
      origin_task_runner_(loop_ ? loop_->task_runner() : nullptr) {
  CHECK(loop_) << "a RunLoop needs a message loop on its thread";
}

RunLoop::~RunLoop() = default;

void RunLoop::Run() {
  CHECK(origin_task_runner_->RunsTasksInCurrentSequence());
  CHECK(!run_called_) << "a RunLoop runs once";
  run_called_ = true;
  if (quit_called_) return;
  loop_->Run(this);
}

void RunLoop::RunUntilIdle() {
  quit_when_idle_received_ = true;
  Run();
}

void RunLoop::Quit() {
  QuitOnOrigin(weak_factory_.GetWeakPtr(), origin_task_runner_, QuitKind::kNow);
}

void RunLoop::QuitWhenIdle() {
  QuitOnOrigin(weak_factory_.GetWeakPtr(), origin_task_runner_, QuitKind::kWhenIdle);
}

OnceClosure RunLoop::QuitClosure() {
  return [self = weak_factory_.GetWeakPtr(), origin = origin_task_runner_] {
    QuitOnOrigin(self, origin, QuitKind::kNow);
  };
}

// The weak pointer is only tested on the loop's own thread: there nothing
// can destroy the RunLoop between the test and the use.
void RunLoop::QuitOnOrigin(WeakPtr<RunLoop> run_loop,
                           const scoped_refptr<SingleThreadTaskRunner>& origin, QuitKind kind) {
  if (origin->RunsTasksInCurrentSequence()) {
    if (run_loop) run_loop->QuitHere(kind);
    return;
  }
  origin->PostTask([run_loop = std::move(run_loop), kind] {
    if (run_loop) run_loop->QuitHere(kind);
  });
}

void RunLoop::QuitHere(QuitKind kind) {
  if (kind == QuitKind::kNow)
    quit_called_ = true;
  else
    quit_when_idle_received_ = true;
}

}  // namespace base
