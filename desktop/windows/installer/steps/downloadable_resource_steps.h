// The steps around the resource packs that a minimal package leaves out:
// checking those a package does carry, and dropping the minimal-install
// marker once every pack is in place.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_DOWNLOADABLE_RESOURCE_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_DOWNLOADABLE_RESOURCE_STEPS_H_

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// In a minimal package, every pack that is there must be the one a full
// package ships; missing ones are fetched later and are no error.
class VerifyDownloadableResourcesStep : public InstallerStep {
 public:
  explicit VerifyDownloadableResourcesStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

// Removes the version folder's "minimal_install" marker when no pack is
// missing any more. Never fails: a marker left behind only means another
// repair later.
class DeleteMinimalInstallFileStep : public InstallerStep {
 public:
  explicit DeleteMinimalInstallFileStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_DOWNLOADABLE_RESOURCE_STEPS_H_
