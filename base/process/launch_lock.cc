#include "base/process/launch_lock.h"

namespace base {

Lock& GetProcessLaunchLock() {
  // Constant-initialised and never destroyed, so that it can be taken from
  // any thread at any time, at exit too.
  static Lock* const lock = new Lock;
  return *lock;
}

}  // namespace base
