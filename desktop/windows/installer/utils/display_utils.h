// How the installer's windows follow the display scale. Called once, on the
// main thread, before the first window is made.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_

namespace installer {

// Makes the process aware of the scale of each monitor (Windows 10 and
// later) or of the system scale, where the system can be told at all. Does
// nothing where it cannot.
void EnableProcessDpiAwareness();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_
