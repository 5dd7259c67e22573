// The dialog procedure of the installer's dialogs, each driven by one C++
// object: the object comes as the creation parameter, is kept in the
// dialog's user data from WM_INITDIALOG on, and gets every later message
// until it detaches itself. The dialogs are modeless, so whichever of them
// becomes active tells the dialog dispatcher, attached or not: a dialog on
// its way out must still let go of the keyboard. UI thread only.
//
// An owner provides, for the procedure alone (it befriends
// DialogProcedure<Owner>):
//   void OnInitDialog(HWND dialog);
//   INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_PROCEDURE_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_PROCEDURE_H_

#include <windows.h>

#include "desktop/windows/installer/ui/win32_dialog_dispatcher.h"

namespace installer {

template <typename Owner>
class DialogProcedure {
 public:
  // For CreateDialogParamW, with the owner as the parameter.
  static INT_PTR CALLBACK Handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE) {
      if (LOWORD(wparam) == WA_INACTIVE)
        Win32DialogDispatcher::GetInstance()->OnDeactivate(dialog);
      else
        Win32DialogDispatcher::GetInstance()->OnActivate(dialog);
    }
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      reinterpret_cast<Owner*>(lparam)->OnInitDialog(dialog);
      // The owner sets the focus where it wants it.
      return FALSE;
    }
    Owner* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    return owner ? owner->HandleMessage(message, wparam, lparam) : FALSE;
  }

  // The messages that |dialog| still gets while it goes find no owner.
  static void Detach(HWND dialog) {
    if (dialog) SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
  }
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_PROCEDURE_H_
