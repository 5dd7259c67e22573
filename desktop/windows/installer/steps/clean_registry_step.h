// Removes what the installation being replaced or removed recorded in its
// status: the keys it owns, as far up as each record's clean-up depth says,
// or else only the recorded values. The status is read from disk and so is
// not trusted: a record whose path is unusable, that names a key or value
// the installation's own registry rows do not write, or whose depth would
// take a key shared with the rest of the system, is skipped and logged. Every
// change runs through the run's transaction; the step never fails. Runs on
// the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_CLEAN_REGISTRY_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_CLEAN_REGISTRY_STEP_H_

#include <windows.h>

#include <vector>

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

class InstallationRegistryRows;

class CleanRegistryStep : public InstallerStep {
 public:
  explicit CleanRegistryStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;

 private:
  void CleanKeys(const std::vector<RegistryKeyRecord>& keys, HKEY root,
                 const InstallationRegistryRows& own);
  void CleanKey(const RegistryKeyRecord& record, HKEY root, const InstallationRegistryRows& own);
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_CLEAN_REGISTRY_STEP_H_
