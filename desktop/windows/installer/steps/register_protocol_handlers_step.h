// Registers an installed browser as the handler of one more URL scheme, the
// one this process was given on its command line: a value of the browser's
// URL associations under the machine's Start-menu client key, written only
// when the installation recorded that key, after which the browser is made
// the user's default for the scheme. The scheme names a registry value, so
// text that is not a URL scheme writes nothing. The step never fails. Runs
// on the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_REGISTER_PROTOCOL_HANDLERS_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_REGISTER_PROTOCOL_HANDLERS_STEP_H_

#include <string>
#include <string_view>

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// A letter followed by letters, digits, "+", "-" and ".", as URLs allow,
// and no longer than any registered scheme needs to be.
bool IsValidUrlScheme(std::wstring_view scheme);

class RegisterProtocolHandlersStep : public InstallerStep {
 public:
  explicit RegisterProtocolHandlersStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;

 private:
  void MakeDefaultFor(const std::wstring& scheme, const InstallationStatus& status);
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_REGISTER_PROTOCOL_HANDLERS_STEP_H_
