#include "desktop/windows/installer/utils/display_utils.h"

#include <windows.h>

#include <cmath>
#include <iterator>

#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/common/downloadable_resources.h"

namespace installer {

namespace {

// The values of PROCESS_DPI_AWARENESS.
constexpr int kProcessSystemDpiAware = 1;
constexpr int kProcessPerMonitorDpiAware = 2;

// Exported by user32 from Windows 8.1 on, under this name only.
using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);
// From shcore, Windows 8.1 on.
using GetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(HANDLE, int*);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kMonitorDpiEffective = 0;
constexpr float kDefaultDpi = 96.0f;

struct ScaleRow {
  int scale_id;
  float factor;
};

constexpr ScaleRow kResourceScaleTable[] = {
    {kScaleId100, 1.0f}, {kScaleId125, 1.25f}, {kScaleId150, 1.5f},
    {kScaleId200, 2.0f}, {kScaleId250, 2.5f},
};

FARPROC GetShcoreFunction(const char* name) {
  // Never unloaded: the functions are kept for the life of the process.
  static HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return shcore ? ::GetProcAddress(shcore, name) : nullptr;
}

bool IsProcessPerMonitorDpiAware() {
  auto get_awareness =
      reinterpret_cast<GetProcessDpiAwarenessFunction>(GetShcoreFunction("GetProcessDpiAwareness"));
  int awareness = 0;
  return get_awareness && SUCCEEDED(get_awareness(nullptr, &awareness)) &&
         awareness == kProcessPerMonitorDpiAware;
}

float SystemScale() {
  const base::win::ScopedWindowDc screen(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  return dpi > 0 ? dpi / kDefaultDpi : 1.0f;
}

BOOL CALLBACK AddMonitorScale(HMONITOR monitor, HDC, RECT*, LPARAM param) {
  static const auto get_dpi =
      reinterpret_cast<GetDpiForMonitorFunction>(GetShcoreFunction("GetDpiForMonitor"));
  auto* scales = reinterpret_cast<std::vector<float>*>(param);
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (get_dpi && IsProcessPerMonitorDpiAware() &&
      SUCCEEDED(get_dpi(monitor, kMonitorDpiEffective, &dpi_x, &dpi_y))) {
    scales->push_back(dpi_x / kDefaultDpi);
  } else {
    scales->push_back(SystemScale());
  }
  return TRUE;
}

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

std::set<int> ToScaleIds(const std::vector<float>& scales) {
  std::set<int> ids;
  for (float scale : scales) {
    const ScaleRow* nearest = std::begin(kResourceScaleTable);
    for (const ScaleRow& row : kResourceScaleTable) {
      if (std::fabs(row.factor - scale) < std::fabs(nearest->factor - scale)) nearest = &row;
    }
    ids.insert(nearest->scale_id);
  }
  return ids;
}

std::set<int> GetMonitorScaleIds() {
  std::vector<float> scales;
  ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitorScale, reinterpret_cast<LPARAM>(&scales));
  return ToScaleIds(scales);
}

}  // namespace installer
