// The steps that close an uninstallation: uninstall_finalize removes the
// status files, so that the folder no longer counts as an installation;
// uninstall_components finds the uninstallers of the recorded components;
// uninstall_cleanup removes the remaining files, leaves a batch file for what
// is still in use and finds the profile. What no rollback could take back
// waits until the run is committed: giving the default-browser role back,
// the firewall rules, the survey, the component uninstallers, the autoupdate
// task, the batch file's start and the profile's removal. Steps run on the
// engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_STEPS_H_

#include <string>

#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

class UninstallFinalizeStep : public InstallerStep {
 public:
  explicit UninstallFinalizeStep(InstallerStepContext* context);
  void Run(StepResult* result, int attempt) override;

 private:
  bool RemoveStatusFiles(StepResult* result);
  void RemoveFirewallRules();
};

class UninstallComponentsStep : public InstallerStep {
 public:
  explicit UninstallComponentsStep(InstallerStepContext* context);
  void Run(StepResult* result, int attempt) override;
};

class UninstallCleanupStep : public InstallerStep {
 public:
  explicit UninstallCleanupStep(InstallerStepContext* context);
  void Run(StepResult* result, int attempt) override;

 private:
  static void RemoveAutoupdateTask(const std::wstring& task);
  void RemoveFiles(struct CleanupBatch* batch);
  void WriteAndStartBatch(const struct CleanupBatch& batch);
  void RemoveProfile();
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_STEPS_H_
