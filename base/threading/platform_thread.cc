#include "base/threading/platform_thread.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/strings/utf_string_conversions.h"

namespace base {

PlatformThreadId PlatformThread::CurrentId() { return ::GetCurrentThreadId(); }

void PlatformThread::Sleep(TimeDelta duration) {
  // Sleep(INFINITE) would never return; 49 days is long enough.
  ::Sleep(std::min(ToWaitMilliseconds(duration), kWaitForever - 1));
}

void PlatformThread::YieldCurrentThread() { ::Sleep(0); }

void PlatformThread::SetName(std::string_view name) {
  // Looked up at run time: older systems lack it, and the installer must
  // start there too.
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_thread_description = reinterpret_cast<SetThreadDescriptionFunction>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription"));
  if (set_thread_description)
    set_thread_description(::GetCurrentThread(), UTF8ToWide(name).c_str());
}

}  // namespace base
