/*
 * Turns tokens into task runners that share one worker pool and one tracker. A token is just a
 * number; SequenceFor maps it to a live Sequence, so runners for the same token queue into the
 * same one. Shutdown goes through the tracker first and then empties the queue. lock_ guards the
 * token counter and both maps.
 */
#include "base/threading/sequenced_worker_pool.h"

#include <chrono>
#include <utility>

#include "base/logging.h"
#include "base/task/task_scheduler/task_tracker.h"
#include "base/task/task_scheduler/worker_pool.h"

namespace base {
namespace {

// An idle pool thread ends after this; the next task starts another.
constexpr TimeDelta kReclaimTime = std::chrono::seconds(30);

}  // namespace

SequencedWorkerPool::SequencedWorkerPool(int max_threads, std::string_view thread_name_prefix,
                                         TaskPriority priority)
    : tracker_(std::make_shared<internal::TaskTracker>()),
      pool_(std::make_shared<internal::WorkerPool>(
          internal::WorkerPool::Params{.thread_name = std::string(thread_name_prefix) + "Worker",
                                       .max_threads = max_threads,
                                       .reclaim_time = kReclaimTime,
                                       .priority = priority},
          tracker_)) {}

SequencedWorkerPool::~SequencedWorkerPool() { Shutdown(0); }

SequencedWorkerPool::SequenceToken SequencedWorkerPool::GetSequenceToken() {
  std::lock_guard hold(lock_);
  // Counting starts at 1, since 0 marks an invalid token. Named tokens use the same counter, so
  // the two kinds do not share a sequence.
  return SequenceToken(++last_token_id_);
}

SequencedWorkerPool::SequenceToken SequencedWorkerPool::GetNamedSequenceToken(
    std::string_view name) {
  std::lock_guard hold(lock_);
  auto it = named_tokens_.find(name);
  if (it == named_tokens_.end()) it = named_tokens_.emplace(name, ++last_token_id_).first;
  return SequenceToken(it->second);
}

scoped_refptr<SequencedTaskRunner> SequencedWorkerPool::GetSequencedTaskRunner(
    SequenceToken token) {
  return GetSequencedTaskRunnerWithShutdownBehavior(token, TaskShutdownBehavior::BLOCK_SHUTDOWN);
}

scoped_refptr<SequencedTaskRunner> SequencedWorkerPool::GetSequencedTaskRunnerWithShutdownBehavior(
    SequenceToken token, TaskShutdownBehavior shutdown_behavior) {
  // shared_from_this needs a pool that a shared_ptr already owns.
  return std::make_shared<internal::SequenceTaskRunner>(pool_, SequenceFor(token),
                                                        shutdown_behavior, shared_from_this());
}

std::shared_ptr<internal::Sequence> SequencedWorkerPool::SequenceFor(SequenceToken token) {
  CHECK(token.IsValid()) << "a runner needs a token from this pool";
  std::lock_guard hold(lock_);
  std::weak_ptr<internal::Sequence>& slot = sequences_[token.id_];
  // Null for a new token and also once the last holder of its sequence is gone; either way a fresh
  // Sequence takes the slot, and the token stays usable.
  std::shared_ptr<internal::Sequence> sequence = slot.lock();
  if (!sequence) {
    sequence = std::make_shared<internal::Sequence>();
    slot = sequence;
  }
  return sequence;
}

void SequencedWorkerPool::Shutdown(int max_new_blocking_tasks_after_shutdown) {
  // The tracker comes first: it lets queued BLOCK_SHUTDOWN tasks run, which would be lost if the
  // queue were dropped before.
  tracker_->Shutdown(max_new_blocking_tasks_after_shutdown);
  pool_->DropQueuedTasks();
}

bool SequencedWorkerPool::IsShutdownInProgress() const { return tracker_->IsShutdownStarted(); }

}  // namespace base
