// A pool of worker threads whose tasks run in named sequences: the tasks of
// one sequence token run in posting order, one at a time, whichever runner
// they came through. Made with std::make_shared and held by shared_ptr; every
// runner it hands out holds the pool too, so its use count says how many
// users are left. Shutdown runs the queued BLOCK_SHUTDOWN tasks before it
// returns. Every method may be called from any thread; the last reference
// must not be released on one of the pool's own threads.
//
//   auto pool = std::make_shared<base::SequencedWorkerPool>(
//       2, "PrefsTaskPool", base::TaskPriority::USER_VISIBLE);
//   auto runner = pool->GetSequencedTaskRunnerWithShutdownBehavior(
//       pool->GetNamedSequenceToken("json_pref_store-" + path),
//       base::TaskShutdownBehavior::BLOCK_SHUTDOWN);
#ifndef BASE_THREADING_SEQUENCED_WORKER_POOL_H_
#define BASE_THREADING_SEQUENCED_WORKER_POOL_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/task/task_runner.h"
#include "base/task/task_traits.h"

namespace base {

namespace internal {
class Sequence;
class TaskTracker;
class WorkerPool;
}  // namespace internal

class SequencedWorkerPool : public std::enable_shared_from_this<SequencedWorkerPool> {
 public:
  class SequenceToken {
   public:
    SequenceToken() = default;
    bool IsValid() const { return id_ != 0; }
    bool operator==(const SequenceToken&) const = default;

   private:
    friend class SequencedWorkerPool;
    explicit SequenceToken(int id) : id_(id) {}
    int id_ = 0;
  };

  // `thread_name_prefix` names the threads ("PrefsTaskPool" gives
  // "PrefsTaskPoolWorker"); BACKGROUND `priority` runs them below normal.
  SequencedWorkerPool(int max_threads, std::string_view thread_name_prefix, TaskPriority priority);
  SequencedWorkerPool(const SequencedWorkerPool&) = delete;
  SequencedWorkerPool& operator=(const SequencedWorkerPool&) = delete;
  // Shuts down, allowing no new tasks, if that was not done.
  ~SequencedWorkerPool();

  // A new sequence.
  SequenceToken GetSequenceToken();
  // The same sequence for the same name, for the pool's lifetime.
  SequenceToken GetNamedSequenceToken(std::string_view name);

  scoped_refptr<SequencedTaskRunner> GetSequencedTaskRunner(SequenceToken token);
  scoped_refptr<SequencedTaskRunner> GetSequencedTaskRunnerWithShutdownBehavior(
      SequenceToken token, TaskShutdownBehavior shutdown_behavior);

  // Stops accepting tasks, apart from up to `max_new_blocking_tasks_after_shutdown`
  // BLOCK_SHUTDOWN ones that blocking tasks post meanwhile; runs the queued
  // BLOCK_SHUTDOWN tasks, waits for the running ones, drops the rest and
  // returns. Later calls return at once. Not from a task of this pool.
  void Shutdown(int max_new_blocking_tasks_after_shutdown);
  bool IsShutdownInProgress() const;

 private:
  std::shared_ptr<internal::Sequence> SequenceFor(SequenceToken token);

  const std::shared_ptr<internal::TaskTracker> tracker_;
  const std::shared_ptr<internal::WorkerPool> pool_;

  std::mutex lock_;
  int last_token_id_ = 0;
  std::map<std::string, int, std::less<>> named_tokens_;
  // Weak: a sequence lives while a runner or a queued task holds it.
  std::map<int, std::weak_ptr<internal::Sequence>> sequences_;
};

}  // namespace base

#endif  // BASE_THREADING_SEQUENCED_WORKER_POOL_H_
