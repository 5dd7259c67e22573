// The steps that store installation_status.json at the end of a run, and the
// one that keeps the previous status in the old-status folder before an
// upgrade replaces it.
//
// The status is written outside the run's transaction (a later step may
// still fail), so the writing steps keep the file they replace as an
// operation of the transaction: a rolled-back run puts the previous status
// back, or removes the new one when there was none, and never leaves a
// status that describes files the rollback took away.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_FILE_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_FILE_STEPS_H_

#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// Stores the status this run built. Fatal when it cannot.
class WriteInstallationStatusStep : public InstallerStep {
 public:
  explicit WriteInstallationStatusStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

// A repair of downloadable resources: adds the files this run copied to the
// existing status and stores that. Fatal when it cannot.
class UpdateInstallationStatusStep : public InstallerStep {
 public:
  explicit UpdateInstallationStatusStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

// Moves the previous status file into the old-status folder, under its name
// plus the current time, through the run's transaction. Never fails.
class MoveOldStatusStep : public InstallerStep {
 public:
  explicit MoveOldStatusStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_FILE_STEPS_H_
