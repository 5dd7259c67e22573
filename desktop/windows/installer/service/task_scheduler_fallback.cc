/*
 * Wraps two schedulers and decides for each call which of them is asked. Init connects the primary
 * and touches the fallback only if that fails; later calls connect the fallback when they first
 * reach for it. Creating and running stop at the first success, changes and deletions go to both,
 * and queries take the first useful answer. Init has to come first, or the primary counts as not
 * connected.
 */
#include "desktop/windows/installer/service/task_scheduler_fallback.h"

#include <utility>

#include "base/logging.h"

namespace installer {

FallbackTaskScheduler::FallbackTaskScheduler(std::unique_ptr<TaskScheduler> primary,
                                             std::unique_ptr<TaskScheduler> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

FallbackTaskScheduler::~FallbackTaskScheduler() = default;

bool FallbackTaskScheduler::Init() {
  primary_connected_ = primary_->Init();
  return primary_connected_ || GetFallback();
}

TaskScheduler* FallbackTaskScheduler::GetFallback() {
  // Empty means not tried yet, false means tried and failed, so a failed connection is not
  // attempted again.
  if (!fallback_connected_) fallback_connected_ = fallback_->Init();
  return *fallback_connected_ ? fallback_.get() : nullptr;
}

std::vector<TaskScheduler*> FallbackTaskScheduler::Connected() {
  std::vector<TaskScheduler*> connected;
  if (primary_connected_) connected.push_back(primary_.get());
  // This connects the fallback even while the primary works, since a task may have been made
  // through either.
  if (TaskScheduler* fallback = GetFallback()) connected.push_back(fallback);
  return connected;
}

bool FallbackTaskScheduler::CreateTask(const TaskInfo& info) {
  // A primary that did not connect and one that refuses the task both lead to the fallback.
  if (primary_connected_ && primary_->CreateTask(info)) return true;
  TaskScheduler* fallback = GetFallback();
  if (!fallback) return false;
  LOG(WARNING) << "Creating the task " << info.name << " through the older task scheduler";
  return fallback->CreateTask(info);
}

void FallbackTaskScheduler::DeleteStaleTasks() {
  for (TaskScheduler* scheduler : Connected()) scheduler->DeleteStaleTasks();
}

void FallbackTaskScheduler::DeleteTask(const std::wstring& name) {
  for (TaskScheduler* scheduler : Connected()) scheduler->DeleteTask(name);
}

void FallbackTaskScheduler::SetDailyInterval(const std::wstring& name, int days) {
  for (TaskScheduler* scheduler : Connected()) scheduler->SetDailyInterval(name, days);
}

void FallbackTaskScheduler::SetEnabled(const std::wstring& name, bool enabled) {
  for (TaskScheduler* scheduler : Connected()) scheduler->SetEnabled(name, enabled);
}

bool FallbackTaskScheduler::RunTask(const std::wstring& name,
                                    const std::vector<std::wstring>& arguments) {
  for (TaskScheduler* scheduler : Connected()) {
    // Stopping at the first success keeps a task that both schedulers can open from being started
    // twice.
    if (scheduler->RunTask(name, arguments)) return true;
  }
  return false;
}

TaskStatus FallbackTaskScheduler::GetStatus(const std::wstring& name) {
  for (TaskScheduler* scheduler : Connected()) {
    const TaskStatus status = scheduler->GetStatus(name);
    // Any answer but kNotFound is final, kIndeterminate included.
    if (status != TaskStatus::kNotFound) return status;
  }
  return TaskStatus::kNotFound;
}

std::optional<base::FileTime> FallbackTaskScheduler::GetLastRunTime(const std::wstring& name) {
  for (TaskScheduler* scheduler : Connected()) {
    if (std::optional<base::FileTime> time = scheduler->GetLastRunTime(name)) return time;
  }
  return std::nullopt;
}

}  // namespace installer
