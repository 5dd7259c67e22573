// Gives a test the process-wide task scheduler for its scope: started with
// one thread per pool, shut down and destroyed when the scope ends.
#ifndef BASE_TEST_SCOPED_TASK_SCHEDULER_H_
#define BASE_TEST_SCOPED_TASK_SCHEDULER_H_

namespace base::test {

class ScopedTaskScheduler {
 public:
  ScopedTaskScheduler();
  ScopedTaskScheduler(const ScopedTaskScheduler&) = delete;
  ScopedTaskScheduler& operator=(const ScopedTaskScheduler&) = delete;
  ~ScopedTaskScheduler();
};

}  // namespace base::test

#endif  // BASE_TEST_SCOPED_TASK_SCHEDULER_H_
