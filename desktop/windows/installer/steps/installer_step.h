// One named unit of an installation run, and what one attempt of it gives.
// Steps run one at a time on the engine's sequence, in the order the
// scheduler put them, and may be attempted several times.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_H_

#include <string>
#include <string_view>
#include <utility>

#include "base/files/file_path.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

struct StepResult {
  enum Status : int {
    kStepSucceeded = 0,
    // Fatal at once.
    kStepFailed = 1,
    // Tried again a few times; fatal when every attempt fails.
    kStepRetryThenFail = 2,
    // Tried again a few times; when every attempt fails the run goes on.
    kStepRetryThenSkip = 3,
  };

  // A failing status alone fails with kResultFailed and no explanation.
  explicit StepResult(Status status = kStepSucceeded) : status(status) {
    if (status != kStepSucceeded) error.code = kResultFailed;
  }
  // Passes on a failure that is already explained, typically an
  // operation's with the step's own line appended.
  StepResult(Status status, InstallerError error) : status(status), error(std::move(error)) {}
  StepResult(Status status, InstallerResult code, std::wstring_view path, std::string_view message)
      : status(status) {
    error.Set(code, message, path);
  }

  Status status;
  // What the thread's error record becomes when the step ends the run.
  InstallerError error;
};

class InstallerStep {
 public:
  // |context| outlives the step.
  InstallerStep(InstallerStepContext* context, std::string name)
      : context_(context), name_(std::move(name)) {}
  InstallerStep(const InstallerStep&) = delete;
  InstallerStep& operator=(const InstallerStep&) = delete;
  virtual ~InstallerStep() = default;

  // One attempt; |attempt| counts from 0.
  virtual void Run(StepResult* result, int attempt) = 0;

  const std::string& name() const { return name_; }

 protected:
  InstallerStepContext* context() const { return context_; }
  const RunSettings& settings() const { return context_->GetSettings(); }
  base::FilePath version_folder() const { return context_->GetVersionFolder(); }
  base::FilePath package_folder() const { return context_->GetPackageFolder(); }
  InstallationStatus* new_status() const { return context_->GetNewStatus(); }
  const InstallationStatus* existing_status() const { return context_->GetExistingStatus(); }
  const InstallationFolderDetails* folder_details() const { return context_->GetFolderDetails(); }

 private:
  InstallerStepContext* const context_;
  const std::string name_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_INSTALLER_STEP_H_
