#include "base/at_exit.h"

#include <atomic>
#include <utility>

#include "base/logging.h"

namespace base {
namespace {

std::atomic<AtExitManager*> g_top_manager{nullptr};

}  // namespace

AtExitManager::AtExitManager() : outer_(g_top_manager.exchange(this)) {}

AtExitManager::~AtExitManager() {
  CHECK(g_top_manager.load() == this) << "at-exit managers must end in reverse order";
  ProcessCallbacksNow();
  g_top_manager.store(outer_);
}

AtExitManager* AtExitManager::Current() {
  AtExitManager* manager = g_top_manager.load();
  CHECK(manager) << "no AtExitManager: the entry point must create one";
  return manager;
}

void AtExitManager::RegisterCallback(Callback callback, void* param) {
  CHECK(callback);
  RegisterTask([callback, param] { callback(param); });
}

void AtExitManager::RegisterTask(OnceClosure task) {
  AtExitManager* manager = Current();
  std::lock_guard hold(manager->lock_);
  manager->stack_.push_back(std::move(task));
}

void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager = Current();
  for (;;) {
    OnceClosure task;
    {
      std::lock_guard hold(manager->lock_);
      if (manager->stack_.empty()) return;
      task = std::move(manager->stack_.back());
      manager->stack_.pop_back();
    }
    // Outside the lock: the work may register more.
    std::move(task).Run();
  }
}

}  // namespace base
