// The start-up and teardown of every process of the installer. The host calls
// RunInstaller once, on its main thread; the command line decides the role.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_
#define DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_

#include "desktop/windows/installer/steps/step_lists.h"

namespace installer {

// Runs the process's role and returns its exit code: 0 for the probes and the
// helper roles, else 0 or 100 plus the result code. A backend that runs the
// steps itself takes its lists from |build_steps|.
int RunInstallerMain(StepListBuilder build_steps = BuildStepList);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUN_INSTALLER_H_
