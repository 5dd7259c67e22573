// Puts the helper that matches the machine's architecture into the version
// folder (a 32-bit process on 64-bit Windows needs the 64-bit one) and
// records it. Not fatal: the browser runs without its helper.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALL_HELPER_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALL_HELPER_STEP_H_

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

class InstallHelperStep : public InstallerStep {
 public:
  explicit InstallHelperStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALL_HELPER_STEP_H_
