/*
 * Installs a started TaskScheduler as the process-wide instance and, at the end, shuts it down
 * while tasks can still reach it through GetInstance, then clears the instance.
 */
#include "base/test/scoped_task_scheduler.h"

#include <memory>

#include "base/logging.h"
#include "base/task/task_scheduler/task_scheduler.h"

namespace base::test {

ScopedTaskScheduler::ScopedTaskScheduler() {
  CHECK(!TaskScheduler::GetInstance()) << "a task scheduler exists already";
  auto scheduler = std::make_unique<TaskScheduler>("TestScheduler");
  scheduler->Start({});
  TaskScheduler::SetInstance(std::move(scheduler));
}

ScopedTaskScheduler::~ScopedTaskScheduler() {
  TaskScheduler::GetInstance()->Shutdown();
  TaskScheduler::SetInstance(nullptr);
}

}  // namespace base::test
