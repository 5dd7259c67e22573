#include "desktop/windows/installer/steps/delete_file_step.h"

#include <memory>
#include <utility>

#include "base/logging.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

DeleteFileStep::DeleteFileStep(InstallerStepContext* context, const base::FilePath& path)
    : InstallerStep(context, step_names::kDeleteFile), path_(path) {}

void DeleteFileStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Deleting file " << path_;
  InstallerError error;
  if (context()->GetTransaction()->Run(
          std::make_unique<DeleteFileOperation>(path_, /*check_in_use=*/false), &error)) {
    *result = StepResult(StepResult::kStepSucceeded);
    return;
  }
  error.Append("Cannot delete file " + path_.AsUTF8Unsafe(), kResultFailed);
  *result = StepResult(StepResult::kStepRetryThenFail, std::move(error));
}

}  // namespace installer
