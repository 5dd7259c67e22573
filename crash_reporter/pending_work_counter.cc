#include "crash_reporter/pending_work_counter.h"

namespace crash_reporter {

PendingWorkCounter::PendingWorkCounter()
    : done_event_(
          ::CreateEventW(nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr)) {}

// static
PendingWorkCounter& PendingWorkCounter::GetInstance() {
  static PendingWorkCounter* const instance = new PendingWorkCounter();
  return *instance;
}

void PendingWorkCounter::Add() { count_.fetch_add(1); }

void PendingWorkCounter::Release() {
  if (count_.fetch_sub(1) == 1 && done_event_.is_valid()) ::SetEvent(done_event_.get());
}

}  // namespace crash_reporter
