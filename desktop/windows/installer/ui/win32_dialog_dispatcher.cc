#include "desktop/windows/installer/ui/win32_dialog_dispatcher.h"

#include "base/lazy_instance.h"
#include "base/logging.h"

namespace installer {

namespace {
base::LazyInstance<Win32DialogDispatcher> g_dispatcher;
}  // namespace

Win32DialogDispatcher* Win32DialogDispatcher::GetInstance() { return g_dispatcher.Pointer(); }

void Win32DialogDispatcher::OnActivate(HWND dialog) {
  VLOG(2) << "Switching to hwnd " << dialog;
  active_dialog_ = dialog;
}

// Activation moves from one dialog to the next by deactivating the first
// after the second is active: only the remembered dialog lets go of it.
void Win32DialogDispatcher::OnDeactivate(HWND dialog) {
  VLOG(2) << "Switching away from hwnd " << dialog;
  if (dialog == active_dialog_) {
    active_dialog_ = nullptr;
  } else {
    VLOG(2) << "Another hwnd was already selected";
  }
}

int Win32DialogDispatcher::FilterMessage(const MSG& message) {
  // IsDialogMessage takes a non-const MSG but does not change it.
  MSG copy = message;
  if (active_dialog_ && IsDialogMessageW(active_dialog_, &copy)) return 0;
  return kDispatch;
}

}  // namespace installer
