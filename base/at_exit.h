// The process's at-exit scope: callbacks registered from anywhere run, last
// registered first, when the scope ends. The entry point makes one on its
// stack; a nested one (a test's) shadows the outer for its lifetime. Safe to
// register from any thread.
#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <mutex>
#include <vector>

#include "base/callback.h"

namespace base {

class AtExitManager {
 public:
  using Callback = void (*)(void*);

  AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;
  // Runs what was registered and gives the scope back to the outer manager.
  ~AtExitManager();

  // Registering with no manager alive is a fault: the work would never run.
  static void RegisterCallback(Callback callback, void* param);
  static void RegisterTask(OnceClosure task);

  // Runs the registered work now, last registered first. Work registered
  // while this runs is run too.
  static void ProcessCallbacksNow();

 private:
  static AtExitManager* Current();

  std::mutex lock_;
  std::vector<OnceClosure> stack_;
  AtExitManager* const outer_;
};

}  // namespace base

#endif  // BASE_AT_EXIT_H_
