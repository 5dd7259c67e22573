// Small reads and writes of the standard controls that the installer's
// dialogs share. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_

#include <windows.h>

#include <string>

namespace installer {

std::wstring WindowText(HWND window);

bool IsChecked(HWND button);
void SetChecked(HWND button, bool checked);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_
