// The steps that copy one file each through the run's transaction: a file of
// the version folder, a file of the installation folder's root, the starter
// and the preference-defaults overrides. A failed copy is retried; most are
// fatal when every attempt fails.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_COPY_FILE_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_COPY_FILE_STEPS_H_

#include <string>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// The controllers count copies apart from other steps by their names.
bool IsCopyFileStepName(std::string_view name);

class CopyFileStep : public InstallerStep {
 public:
  // |relative_path| must stay inside both folders; the list readers see to
  // that.
  CopyFileStep(InstallerStepContext* context, const base::FilePath& relative_path);
  ~CopyFileStep() override;

  void Run(StepResult* result, int attempt) override;

 protected:
  const base::FilePath& relative_path() const { return relative_path_; }

 private:
  // Called after a successful attempt.
  virtual void OnCopied() {}
  // A critical copy that keeps failing ends the run; another one is skipped.
  virtual bool IsCritical() const { return true; }
  // True to leave the file out; the attempt then succeeds.
  virtual bool ShouldSkip(const base::FilePath& source) { return false; }
  // What the copy must pass to stay; none by default.
  virtual CopyFileOperation::Check MakeCheck() { return {}; }
  // Whether the last attempt's copy was refused by that check: the file is
  // then left out, and the attempt succeeds.
  virtual bool WasRefused() const { return false; }
  virtual base::FilePath GetRelativeDestination() const { return relative_path_; }
  virtual base::FilePath GetSourceFolder() const { return package_folder(); }
  virtual base::FilePath GetDestinationFolder() const = 0;

  const base::FilePath relative_path_;
  InstallerError error_;
};

// A file of the version folder, recorded in the new status's files.
class InstallFileCopyStep : public CopyFileStep {
 public:
  using CopyFileStep::CopyFileStep;

 private:
  void OnCopied() override;
  base::FilePath GetDestinationFolder() const override { return version_folder(); }
};

// A file that the front end placed beside the package (partner content, a
// resource pack that a minimal package lacks), named by the list it wrote.
// This process may run with more rights than the user whose folder that is,
// so it installs only what passes its own check of the copy: a resource pack
// must be the one a full package ships, by the digest this program carries,
// and a program or library (by its content or its name) must be signed as
// the package is. Anything else is left out.
class AdditionalFileCopyStep : public InstallFileCopyStep {
 public:
  using InstallFileCopyStep::InstallFileCopyStep;

 private:
  CopyFileOperation::Check MakeCheck() override;
  bool WasRefused() const override { return !refusal_.empty(); }

  std::string refusal_;
};

// A file of the installation folder's root, recorded in the new status's
// root files.
class RootFileCopyStep : public CopyFileStep {
 public:
  using CopyFileStep::CopyFileStep;

 private:
  void OnCopied() override;
  base::FilePath GetDestinationFolder() const override;
};

// The starter that the shortcuts point to, in the installation folder's
// root. A package unpacked into the version folder leaves a copy there,
// which goes once the starter is in place.
class StarterCopyStep : public CopyFileStep {
 public:
  explicit StarterCopyStep(InstallerStepContext* context);

 private:
  void OnCopied() override;
  base::FilePath GetSourceFolder() const override;
  base::FilePath GetDestinationFolder() const override;
};

// Preference defaults the server chose for this installation. Optional: a
// package without them, or with a file that is not JSON, installs without.
class PrefDefaultOverridesCopyStep : public CopyFileStep {
 public:
  explicit PrefDefaultOverridesCopyStep(InstallerStepContext* context);

 private:
  bool IsCritical() const override { return false; }
  bool ShouldSkip(const base::FilePath& source) override;
  base::FilePath GetDestinationFolder() const override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_COPY_FILE_STEPS_H_
