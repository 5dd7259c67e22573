// Handing the default-browser role back to Internet Explorer when the browser
// is uninstalled while it holds it. Runs on the uninstallation's sequence, an
// apartment-threaded COM thread; it may wait for the system's reinstall
// command to finish.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_DEFAULT_BROWSER_RESET_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_DEFAULT_BROWSER_RESET_H_

#include <string>

namespace installer {

// The parts of a command as the system stores it: a program, quoted or not,
// then its arguments.
struct StoredCommand {
  std::wstring program;
  std::wstring arguments;

  friend bool operator==(const StoredCommand&, const StoredCommand&) = default;
};
StoredCommand SplitStoredCommand(const std::wstring& command);

// For all users, Internet Explorer's own reinstall command runs first; then
// the user is asked (Windows 8) or Internet Explorer is made the handler of
// web pages and addresses.
void ResetDefaultBrowserToInternetExplorer(bool all_users);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_DEFAULT_BROWSER_RESET_H_
