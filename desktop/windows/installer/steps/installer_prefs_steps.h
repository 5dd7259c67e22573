// The steps that leave the user's choices and the tracking data of this run
// in the installation folder, for the browser and for later installer runs.
// Both write their files directly: they describe choices, not installed
// files, so a rolled-back run may leave them as written.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_PREFS_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_PREFS_STEPS_H_

#include "base/features/feature_registry.h"
#include "base/values.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// "<feature>@1" for an enabled installer feature, "<feature>@2" for a
// disabled one, in the order of the installer's feature table: in |all|
// every feature, in |changed| those whose state differs from their default.
void BuildExperimentLists(const base::FeatureRegistry& registry, base::ListValue* changed,
                          base::ListValue* all);

// Fills installer_prefs.json; keys the run does not set keep their values.
// Never fails.
class WriteInstallerPrefsStep : public InstallerStep {
 public:
  explicit WriteInstallerPrefsStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

// Stores the serialized tracking data as server_tracking_data. Never fails.
class InstallTrackingDataStep : public InstallerStep {
 public:
  explicit InstallTrackingDataStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_PREFS_STEPS_H_
