// The start-up and teardown of every process of the installer. The host calls
// RunInstaller once, on its main thread; the command line decides the role.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_
#define DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_

namespace installer {

// Runs the process's role and returns its exit code: 0 for the probes and the
// helper roles, else 0 or 100 plus the result code.
int RunInstallerMain();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_
