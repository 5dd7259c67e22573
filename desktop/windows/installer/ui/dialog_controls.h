// Small reads and writes of the standard controls that the installer's
// dialogs share. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_

#include <windows.h>

#include <span>
#include <string>

namespace installer {

std::wstring WindowText(HWND window);

bool IsChecked(HWND button);
void SetChecked(HWND button, bool checked);

// A control of a dialog and the string that labels it.
struct ControlText {
  int control;
  int string_id;
};

// Labels the controls of |dialog| in the run's language. A string that the
// language lacks leaves its control as it was.
void SetControlTexts(HWND dialog, std::span<const ControlText> texts);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_CONTROLS_H_
