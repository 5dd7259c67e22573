// The elevated side of the folder-permission exchange: a process of the
// installer started elevated with --set-folder-permission, which grants a
// standard user write access to an installation folder and, for a temporary
// grant, takes it back once the installer no longer needs it. In its wait
// mode it waits for a package and hands the grant on to the package's own
// setup.exe. Runs on the process's main thread and blocks it in kernel
// waits; it reports nothing, since its only audience is the installer that
// watches the events.
#ifndef DESKTOP_WINDOWS_INSTALLER_HELPERS_FOLDER_PERMISSION_HELPER_H_
#define DESKTOP_WINDOWS_INSTALLER_HELPERS_FOLDER_PERMISSION_HELPER_H_

#include "base/command_line.h"

namespace installer {

// The role of a process whose |command_line| has --set-folder-permission.
void RunFolderPermissionHelper(const base::CommandLine& command_line);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_HELPERS_FOLDER_PERMISSION_HELPER_H_
