// Counts the work that keeps the crash reporter alive: its parent process
// while that runs, each dump while it is written, each report until its
// upload ends. When the count falls from 1 to 0 the counter's event is set
// and the reporter may end. Process-wide, created on first use and never
// destroyed (thread-pool work may still finish during exit); any thread.
#ifndef CRASH_REPORTER_PENDING_WORK_COUNTER_H_
#define CRASH_REPORTER_PENDING_WORK_COUNTER_H_

#include <windows.h>

#include <atomic>

#include "base/win/scoped_handle.h"

namespace crash_reporter {

class PendingWorkCounter {
 public:
  PendingWorkCounter();
  PendingWorkCounter(const PendingWorkCounter&) = delete;
  PendingWorkCounter& operator=(const PendingWorkCounter&) = delete;

  static PendingWorkCounter& GetInstance();

  // False when the event could not be created; the counter then still
  // counts, but nobody can wait for it.
  bool has_event() const { return done_event_.is_valid(); }
  // Manual reset; set once the count has fallen to 0.
  HANDLE done_event() const { return done_event_.get(); }

  void Add();
  void Release();

 private:
  base::win::ScopedHandle done_event_;
  std::atomic<long> count_{0};
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_PENDING_WORK_COUNTER_H_
