#include "base/task/post_task.h"

#include <utility>

#include "base/logging.h"
#include "base/task/task_scheduler/task_scheduler.h"
#include "base/threading/sequenced_task_runner_handle.h"
#include "base/time/time.h"

namespace base {
namespace {

TaskScheduler* Scheduler() {
  TaskScheduler* scheduler = TaskScheduler::GetInstance();
  CHECK(scheduler) << "no task scheduler: the entry point must create one";
  return scheduler;
}

}  // namespace

bool PostTaskWithTraits(const TaskTraits& traits, OnceClosure task) {
  return Scheduler()->PostDelayedTaskWithTraits(traits, std::move(task), TimeDelta(0));
}

bool PostTaskWithTraitsAndReply(const TaskTraits& traits, OnceClosure task, OnceClosure reply) {
  return PostTaskWithTraits(traits, [task = std::move(task), reply = std::move(reply),
                                     origin = SequencedTaskRunnerHandle::Get()]() mutable {
    std::move(task).Run();
    origin->PostTask(std::move(reply));
  });
}

}  // namespace base
