// The process launch lock, which serialises the starts of child programs
// whose output or exit is awaited, together with the handles made inheritable
// for each start. Any thread, at any time, at exit too.
#ifndef BASE_PROCESS_LAUNCH_LOCK_H_
#define BASE_PROCESS_LAUNCH_LOCK_H_

#include "base/synchronization/lock.h"

namespace base {

// The one lock that every start of a child program whose output or exit is
// awaited holds, so that only one runs at a time.
Lock& GetProcessLaunchLock();

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_LOCK_H_
