// What the operating system offers about the calling thread.
#ifndef BASE_THREADING_PLATFORM_THREAD_H_
#define BASE_THREADING_PLATFORM_THREAD_H_

#include <cstdint>
#include <string_view>

#include "base/time/time.h"

namespace base {

using PlatformThreadId = uint32_t;

class PlatformThread {
 public:
  PlatformThread() = delete;

  static PlatformThreadId CurrentId();
  static void Sleep(TimeDelta duration);
  static void YieldCurrentThread();
  // Names the calling thread for debuggers and crash dumps, where the system
  // has thread descriptions (Windows 10 1607 and later); elsewhere a no-op.
  static void SetName(std::string_view name);
};

}  // namespace base

#endif  // BASE_THREADING_PLATFORM_THREAD_H_
