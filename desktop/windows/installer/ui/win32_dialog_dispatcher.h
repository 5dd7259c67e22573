// Keyboard navigation for the installer's modeless dialogs. They run in the
// UI run loop rather than in a modal dialog loop, so every message is first
// offered to IsDialogMessage of the dialog that is active; the dialogs say
// which one that is from WM_ACTIVATE. Installed as the run loop's message
// filter. UI thread only, except GetInstance, which any thread may call.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_WIN32_DIALOG_DISPATCHER_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_WIN32_DIALOG_DISPATCHER_H_

#include <windows.h>

#include "base/message_loop/message_filter.h"

namespace installer {

class Win32DialogDispatcher : public base::MessageFilter {
 public:
  Win32DialogDispatcher() = default;
  Win32DialogDispatcher(const Win32DialogDispatcher&) = delete;
  Win32DialogDispatcher& operator=(const Win32DialogDispatcher&) = delete;

  // The process-wide dispatcher, made on first use and destroyed at exit.
  static Win32DialogDispatcher* GetInstance();

  // From a dialog procedure's WM_ACTIVATE: active, or WA_INACTIVE.
  void OnActivate(HWND dialog);
  void OnDeactivate(HWND dialog);

  // base::MessageFilter:
  int FilterMessage(const MSG& message) override;

 private:
  HWND active_dialog_ = nullptr;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_WIN32_DIALOG_DISPATCHER_H_
