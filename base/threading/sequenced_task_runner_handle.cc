/*
 * Keeps, per thread, a stack of handles linked through outer_, with t_current_handle at its top:
 * after A and then B, Get returns B's runner, and once B ends, A's again.
 */
#include "base/threading/sequenced_task_runner_handle.h"

#include <utility>

#include "base/logging.h"

namespace base {
namespace {

thread_local SequencedTaskRunnerHandle* t_current_handle = nullptr;

}  // namespace

scoped_refptr<SequencedTaskRunner> SequencedTaskRunnerHandle::Get() {
  CHECK(t_current_handle) << "this code runs on no sequence (no message loop, no pool task)";
  return t_current_handle->runner_;
}

SequencedTaskRunnerHandle::SequencedTaskRunnerHandle(scoped_refptr<SequencedTaskRunner> runner)
    : runner_(std::move(runner)), outer_(t_current_handle) {
  CHECK(runner_);
  t_current_handle = this;
}

SequencedTaskRunnerHandle::~SequencedTaskRunnerHandle() {
  // Ending out of order would leave t_current_handle pointing at a destroyed handle.
  CHECK(t_current_handle == this) << "task runner handles must end in reverse order";
  t_current_handle = outer_;
}

}  // namespace base
