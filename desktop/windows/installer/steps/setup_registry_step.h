// Writes the browser's registration with Windows: every row of the registry
// template table, under the root of this installation, through the run's
// transaction, with the values recorded in the new status so that an
// uninstallation can remove them. It also chooses the uninstall key, one
// that no other installation of the same product and version holds yet.
// Runs on the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_REGISTRY_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_REGISTRY_STEP_H_

#include <windows.h>

#include <string>

#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

struct RegistryEntryTemplate;

// "Software\...\Uninstall\<product> <full version>", followed by |suffix|
// when it is above 0.
std::wstring BuildUninstallKeyName(int suffix);

class SetupRegistryStep : public InstallerStep {
 public:
  // |uninstall_key_name| receives the chosen key; it belongs to the engine
  // and outlives the step.
  SetupRegistryStep(InstallerStepContext* context, std::wstring* uninstall_key_name);

  void Run(StepResult* result, int attempt) override;

 private:
  // Takes this installation's own uninstall key, or claims the first free
  // name; |error| says why when neither can be had.
  bool ChooseUninstallKey(HKEY root, InstallerError* error);
  // Whether the row was written, or did not apply.
  // Writes one row in the run's transaction; on failure |error| says why.
  bool WriteRow(const RegistryEntryTemplate& row, HKEY root, InstallerError* error);

  std::wstring* const uninstall_key_name_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_SETUP_REGISTRY_STEP_H_
