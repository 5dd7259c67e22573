// Hands the browser's file and URL associations to the operating system's
// services, which register them and, when asked, make the browser the
// default. The step never fails. Runs on the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_FILE_AND_PROTOCOL_HANDLERS_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_FILE_AND_PROTOCOL_HANDLERS_STEP_H_

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

class SetupFileAndProtocolHandlersStep : public InstallerStep {
 public:
  explicit SetupFileAndProtocolHandlersStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_FILE_AND_PROTOCOL_HANDLERS_STEP_H_
