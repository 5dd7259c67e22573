// The functions of the common controls that the window calls, bound on
// their first call (base/win/system_library.h): only a process that shows a
// window loads the library, which registers its window classes and starts
// the theme engine when it is loaded. The first call in a process is
// InitCommonControlsEx, before any dialog is made. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_COMMON_CONTROLS_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_COMMON_CONTROLS_H_

#include <windows.h>

#include <commctrl.h>

namespace installer::common_controls {

// Each answers as its namesake does, and as a failed call of it when the
// library or the function is missing.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL GetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR* data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace installer::common_controls

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_COMMON_CONTROLS_H_
