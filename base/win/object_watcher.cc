#include "base/win/object_watcher.h"

#include "base/logging.h"
#include "base/threading/sequenced_task_runner_handle.h"

namespace base::win {

ObjectWatcher::ObjectWatcher() = default;

ObjectWatcher::~ObjectWatcher() { StopWatching(); }

bool ObjectWatcher::StartWatchingOnce(HANDLE object, Delegate* delegate) {
  return StartWatching(object, delegate, /*once=*/true);
}

bool ObjectWatcher::StartWatchingMultipleTimes(HANDLE object, Delegate* delegate) {
  return StartWatching(object, delegate, /*once=*/false);
}

bool ObjectWatcher::StartWatching(HANDLE object, Delegate* delegate, bool once) {
  CHECK(delegate);
  if (IsWatching()) return false;
  task_runner_ = SequencedTaskRunnerHandle::Get();
  signal_callback_ = [self = weak_factory_.GetWeakPtr()] {
    if (self) self->Signal();
  };
  // The callback only posts, so it may run on the wait thread itself.
  ULONG flags = WT_EXECUTEINWAITTHREAD | (once ? WT_EXECUTEONLYONCE : 0);
  if (!::RegisterWaitForSingleObject(&wait_, object, &OnWaitDone, this, INFINITE, flags)) {
    PLOG(WARNING) << "RegisterWaitForSingleObject failed";
    wait_ = nullptr;
    return false;
  }
  object_ = object;
  delegate_ = delegate;
  once_ = once;
  return true;
}

bool ObjectWatcher::StopWatching() {
  if (!IsWatching()) return false;
  // INVALID_HANDLE_VALUE: returns only once a callback that is running has
  // finished, so that it cannot read this object afterwards.
  ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  wait_ = nullptr;
  object_ = nullptr;
  delegate_ = nullptr;
  // A signal posted but not yet delivered is dropped.
  weak_factory_.InvalidateWeakPtrs();
  return true;
}

void CALLBACK ObjectWatcher::OnWaitDone(void* self, BOOLEAN timed_out) {
  auto* watcher = static_cast<ObjectWatcher*>(self);
  watcher->task_runner_->PostTask(watcher->signal_callback_);
}

void ObjectWatcher::Signal() {
  HANDLE object = object_;
  Delegate* delegate = delegate_;
  // A one-time watch has ended before the delegate hears of it, so that the
  // delegate may start a new one (or destroy this watcher).
  if (once_) StopWatching();
  delegate->OnObjectSignaled(object);
}

}  // namespace base::win
