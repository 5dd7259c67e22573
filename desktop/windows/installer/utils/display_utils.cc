#include "desktop/windows/installer/utils/display_utils.h"

#include <windows.h>

#include "base/logging.h"
#include "base/win/windows_version.h"

namespace installer {

namespace {

// The values of PROCESS_DPI_AWARENESS.
constexpr int kProcessSystemDpiAware = 1;
constexpr int kProcessPerMonitorDpiAware = 2;

// Exported by user32 from Windows 8.1 on, under this name only.
using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);

}  // namespace

void EnableProcessDpiAwareness() {
  auto set_process_dpi_awareness = reinterpret_cast<SetProcessDpiAwarenessFunction>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessInternal"));
  if (!set_process_dpi_awareness) return;
  // Per-monitor awareness before Windows 10 leaves dialogs unscaled.
  const int awareness = base::win::GetVersion() >= base::win::VERSION_WIN10
                            ? kProcessPerMonitorDpiAware
                            : kProcessSystemDpiAware;
  const HRESULT hr = set_process_dpi_awareness(awareness);
  if (SUCCEEDED(hr)) {
    VLOG(1) << "SetProcessDpiAwareness succeeded.";
  } else if (hr == E_ACCESSDENIED) {
    LOG(ERROR) << "Access denied error from SetProcessDpiAwareness. Function called twice, or "
                  "manifest was used.";
  }
}

}  // namespace installer
