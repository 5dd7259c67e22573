// The steps that check the unpacked package, place the files of the
// installation folder's root, and clear away what earlier versions left.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_CONTENT_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_CONTENT_STEPS_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// Every listed file of the package can be opened; fatal otherwise, naming
// them all. Files unpacked straight into the version folder are recorded in
// the new status here, since no copy step does it.
class VerifyPackageContentsStep : public InstallerStep {
 public:
  VerifyPackageContentsStep(InstallerStepContext* context, std::vector<std::string> files,
                            std::vector<std::string> root_files,
                            std::vector<std::string> extra_files);

  void Run(StepResult* result, int attempt) override;

 private:
  const std::vector<std::string> files_;
  const std::vector<std::string> root_files_;
  const std::vector<std::string> extra_files_;
};

// The controllers count moves apart from other steps by their names.
bool IsMoveFileStepName(std::string_view name);

// Moves one root file from the version folder to the installation folder;
// used in place of a copy when the running installer is the one in the
// version folder.
class MoveFileStep : public InstallerStep {
 public:
  MoveFileStep(InstallerStepContext* context, const base::FilePath& relative_path);

  void Run(StepResult* result, int attempt) override;

 private:
  const base::FilePath relative_path_;
  InstallerError error_;
};

// Removes the root files the existing installation recorded, through the
// run's transaction. Never fails.
class RemoveOldRootFilesStep : public InstallerStep {
 public:
  explicit RemoveOldRootFilesStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;
};

// Removes the files of earlier versions whose statuses wait in the
// old-status folder. Each status is handled in a transaction of its own and
// committed, so what is removed stays removed even when the run is rolled
// back later. Never fails.
class RemoveOldFilesStep : public InstallerStep {
 public:
  explicit RemoveOldFilesStep(InstallerStepContext* context);

  void Run(StepResult* result, int attempt) override;

 private:
  // Removes the files of the status in |status_file|; true when they are all
  // gone, so the status file can go too.
  bool RemoveFilesOf(const base::FilePath& status_file);
  // The version folders whose files must stay whatever an old status says.
  bool IsVersionFolderInUse(const base::FilePath& folder) const;
  void RemoveStaleCompanionShortcuts();
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_CONTENT_STEPS_H_
