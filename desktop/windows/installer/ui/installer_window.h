// The installer window as its controller sees it, and the observer that hears
// the user's decisions. Both live on the UI thread of the front end; the
// window may be destroyed from inside an observer's notification, so an
// implementation touches no member after notifying.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_H_

#include <windows.h>

#include <string>

namespace installer {

class InstallerWindowObserver {
 public:
  virtual ~InstallerWindowObserver() = default;
  // Accept on the welcome, terms or options page, or Uninstall.
  virtual void OnAccept() = 0;
  // A confirmed quit, or the end of a fatal error.
  virtual void OnCancel() = 0;
  // Try again on the error page.
  virtual void OnRetry() = 0;
  // The get-full-installer button on the error page.
  virtual void OnGetFullPackage() = 0;
};

class InstallerWindow {
 public:
  virtual ~InstallerWindow() = default;
  virtual HWND GetHwnd() const = 0;
  virtual void ShowProgressPage() = 0;
  // |details| is the statistics text of the failure, never shown.
  virtual void ShowError(const std::wstring& text, bool from_fetcher, bool offer_full_package,
                         const std::string& details) = 0;
  // A message box; once it is dismissed every observer hears OnCancel.
  virtual void ShowFatalError(const std::wstring& text) = 0;
  virtual void AddObserver(InstallerWindowObserver* observer) = 0;
  virtual void RemoveObserver(InstallerWindowObserver* observer) = 0;
  virtual void ShowPhaseStatus(int phase) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_H_
