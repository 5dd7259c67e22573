#include "base/threading/thread_task_runner_handle.h"

#include <utility>

#include "base/logging.h"

namespace base {
namespace {

thread_local ThreadTaskRunnerHandle* t_current_handle = nullptr;

}  // namespace

scoped_refptr<SingleThreadTaskRunner> ThreadTaskRunnerHandle::Get() {
  CHECK(t_current_handle) << "this thread has no message loop";
  return t_current_handle->runner_;
}

bool ThreadTaskRunnerHandle::IsSet() { return t_current_handle != nullptr; }

ThreadTaskRunnerHandle::ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> runner)
    : runner_(std::move(runner)), outer_(t_current_handle), sequenced_handle_(runner_) {
  t_current_handle = this;
}

ThreadTaskRunnerHandle::~ThreadTaskRunnerHandle() {
  CHECK(t_current_handle == this) << "task runner handles must end in reverse order";
  t_current_handle = outer_;
}

}  // namespace base
