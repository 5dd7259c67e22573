/*
 * Keeps one process-wide function pointer in an atomic, so that it may be installed, removed and
 * called from different threads without a lock.
 */
#include "base/debug/dump_without_crashing.h"

#include <atomic>

namespace base::debug {
namespace {

std::atomic<DumpWithoutCrashingFunction> g_dump_function{nullptr};

}  // namespace

void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function) {
  g_dump_function.store(function);
}

bool DumpWithoutCrashing() {
  // Loaded once, so that a removal between the test and the call cannot leave a null pointer to
  // call.
  DumpWithoutCrashingFunction function = g_dump_function.load();
  if (!function) return false;
  function();
  return true;
}

}  // namespace base::debug
