// Counts crashes per process type in a small JSON file that several
// processes share, e.g. {"crash_reporter":1,"installer":3}. Additions are
// kept in memory and merged into the file by the store's own worker thread,
// so that a crash-server thread never waits on the disk or on another
// process holding the file. Add() may be called from any thread.
#ifndef CRASH_REPORTER_CRASH_COUNT_STORE_H_
#define CRASH_REPORTER_CRASH_COUNT_STORE_H_

#include <map>
#include <string>
#include <thread>

#include "base/files/file_path.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time/time.h"

namespace crash_reporter {

class CrashCountStore {
 public:
  // Consecutive failed merges before the worker waits for the next wake-up.
  static constexpr int kMaxFlushTries = 10;
  static constexpr base::TimeDelta kFlushRetryDelay = base::TimeDelta(100);
  // Tries left to a store being destroyed with additions still pending.
  static constexpr int kMaxFinalFlushTries = 10;
  static constexpr base::TimeDelta kFinalFlushRetryDelay = base::TimeDelta(50);

  // Starts the worker. An empty |counts_file| is allowed: every merge then
  // fails and the additions stay in memory.
  explicit CrashCountStore(const base::FilePath& counts_file);
  CrashCountStore(const CrashCountStore&) = delete;
  CrashCountStore& operator=(const CrashCountStore&) = delete;
  // Stops the worker after its final merge attempts; what still could not be
  // written is dropped.
  ~CrashCountStore();

  // Adds |delta| to the counter |name|. With |wake| the worker merges the
  // pending additions into the file soon.
  void Add(const std::string& name, int delta, bool wake);

 private:
  using Counts = std::map<std::string, int>;

  void WorkerLoop();
  // Merges the pending additions into the file; false puts them back.
  bool Flush();
  void PutBack(const Counts& additions);

  const base::FilePath counts_file_;
  base::WaitableEvent wake_event_;
  base::Lock lock_;
  Counts pending_;         // Guarded by |lock_|.
  bool stopping_ = false;  // Guarded by |lock_|.
  std::thread worker_;
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_COUNT_STORE_H_
