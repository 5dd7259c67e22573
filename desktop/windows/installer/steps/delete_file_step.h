// Removes one file through the run's transaction (so a rollback brings it
// back). Used for the package's list files when the installer runs from the
// version folder, where they must not stay.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_DELETE_FILE_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_DELETE_FILE_STEP_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

class DeleteFileStep : public InstallerStep {
 public:
  DeleteFileStep(InstallerStepContext* context, const base::FilePath& path);

  void Run(StepResult* result, int attempt) override;

 private:
  const base::FilePath path_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_DELETE_FILE_STEP_H_
