#include "desktop/windows/installer/ui/common_controls.h"

#include "base/win/system_library.h"

namespace installer::common_controls {
namespace {

constexpr wchar_t kLibrary[] = L"comctl32.dll";

template <typename Function>
Function Bind(const char* name) {
  return base::win::GetSystemFunction<Function>(kLibrary, name);
}

}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  static const auto function = Bind<decltype(&::InitCommonControlsEx)>("InitCommonControlsEx");
  if (!function) return FALSE;
  return function(controls);
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  static const auto function = Bind<decltype(&::SetWindowSubclass)>("SetWindowSubclass");
  if (!function) return FALSE;
  return function(window, procedure, id, data);
}

BOOL GetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR* data) {
  static const auto function = Bind<decltype(&::GetWindowSubclass)>("GetWindowSubclass");
  if (!function) return FALSE;
  return function(window, procedure, id, data);
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  static const auto function = Bind<decltype(&::RemoveWindowSubclass)>("RemoveWindowSubclass");
  if (!function) return FALSE;
  return function(window, procedure, id);
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  static const auto function = Bind<decltype(&::DefSubclassProc)>("DefSubclassProc");
  if (!function) return ::DefWindowProcW(window, message, wparam, lparam);
  return function(window, message, wparam, lparam);
}

}  // namespace installer::common_controls
