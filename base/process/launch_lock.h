// The process launch lock, which serialises the starts of child programs
// that are handed an inheritable handle or whose output is read, so that no
// other child started meanwhile inherits what was meant for one. Any thread,
// at any time, at exit too.
#ifndef BASE_PROCESS_LAUNCH_LOCK_H_
#define BASE_PROCESS_LAUNCH_LOCK_H_

#include "base/synchronization/lock.h"

namespace base {

// Held by the version reader while it runs a program for its output, by the
// front end while it starts a backend with a duplicate of its own handle, and
// by status recovery while it asks an installer for its version.
Lock& GetProcessLaunchLock();

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_LOCK_H_
