/*
 * Queues tasks in a heap ordered by due time and runs them on the creating thread, under a clock
 * that only the running methods move. Those methods all go through RunTasksUntil, which takes one
 * task at a time from TakeNextTask and runs it outside the lock, so a task may post more or read
 * the clock. The lock guards the queue, the clock and the sequence counter.
 */
#include "base/test/test_mock_time_task_runner.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/logging.h"

namespace base {
namespace {

// Far from the clock's epoch, so that code which treats a zero TimeTicks as
// "never" does not mistake the mock's start for it.
constexpr auto kMockStart = std::chrono::hours(24);

}  // namespace

TestMockTimeTaskRunner::TestMockTimeTaskRunner()
    : thread_id_(PlatformThread::CurrentId()), now_(TimeTicks() + kMockStart) {}

TestMockTimeTaskRunner::~TestMockTimeTaskRunner() = default;

bool TestMockTimeTaskRunner::PostDelayedTask(OnceClosure task, TimeDelta delay) {
  std::lock_guard hold(lock_);
  tasks_.push_back(PendingTask{.task = std::move(task),
                               .run_time = now_ + std::max(delay, TimeDelta(0)),
                               .sequence_number = next_sequence_number_++});
  std::push_heap(tasks_.begin(), tasks_.end(), LaterTask());
  return true;
}

bool TestMockTimeTaskRunner::RunsTasksInCurrentSequence() const {
  return PlatformThread::CurrentId() == thread_id_;
}

TimeTicks TestMockTimeTaskRunner::NowTicks() const {
  std::lock_guard hold(lock_);
  return now_;
}

void TestMockTimeTaskRunner::RunUntilIdle() { RunTasksUntil(NowTicks()); }

void TestMockTimeTaskRunner::FastForwardBy(TimeDelta delta) {
  CHECK(delta >= TimeDelta(0)) << "the mock clock does not go back";
  TimeTicks deadline = NowTicks() + delta;
  RunTasksUntil(deadline);
  std::lock_guard hold(lock_);
  // The last task may have been due before the deadline, or there was none, so the clock covers
  // the rest here.
  now_ = deadline;
}

void TestMockTimeTaskRunner::FastForwardUntilNoTasksRemain() { RunTasksUntil(std::nullopt); }

size_t TestMockTimeTaskRunner::GetPendingTaskCount() const {
  std::lock_guard hold(lock_);
  return tasks_.size();
}

TimeDelta TestMockTimeTaskRunner::NextPendingTaskDelay() const {
  std::lock_guard hold(lock_);
  if (tasks_.empty()) return TimeDelta::max();
  // Rounded up, so that FastForwardBy with this result reaches the task and does not stop just
  // short of it.
  return std::chrono::ceil<TimeDelta>(tasks_.front().run_time - now_);
}

void TestMockTimeTaskRunner::ClearPendingTasks() {
  std::vector<PendingTask> dropped;
  std::lock_guard hold(lock_);
  dropped = std::exchange(tasks_, {});
  // `dropped` is destroyed after the lock is released: a task's captures
  // may post again.
}

void TestMockTimeTaskRunner::RunTasksUntil(std::optional<TimeTicks> deadline) {
  CHECK(RunsTasksInCurrentSequence()) << "the mock runs its tasks on the thread that made it";
  while (std::optional<PendingTask> next = TakeNextTask(deadline)) std::move(next->task).Run();
}

std::optional<TestMockTimeTaskRunner::PendingTask> TestMockTimeTaskRunner::TakeNextTask(
    std::optional<TimeTicks> deadline) {
  std::lock_guard hold(lock_);
  if (tasks_.empty() || (deadline && tasks_.front().run_time > *deadline)) return std::nullopt;
  std::pop_heap(tasks_.begin(), tasks_.end(), LaterTask());
  PendingTask next = std::move(tasks_.back());
  tasks_.pop_back();
  // Another thread may post between the last TakeNextTask and the moment FastForwardBy sets the
  // clock to its deadline; that task is then overdue, and max keeps the clock from going back to
  // it.
  now_ = std::max(now_, next.run_time);
  return next;
}

}  // namespace base
