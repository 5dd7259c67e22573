#include "desktop/windows/installer/steps/downloadable_resource_steps.h"

#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/checksum_checker/file_hash.h"
#include "desktop/windows/installer/common/downloadable_resources.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

VerifyDownloadableResourcesStep::VerifyDownloadableResourcesStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kVerifyDownloadableResources) {}

void VerifyDownloadableResourcesStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  if (!context()->IsMinimalPackage()) return;
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    const base::FilePath file =
        context()->GetPackageFolder().Append(ResourceRelativePath(resource));
    InstallerError error;
    if (base::PathExists(file) && !CheckFileHash(file, resource.sha1_base64, &error)) {
      *result = StepResult(StepResult::kStepFailed, error.code, error.path,
                           "Downloadable resource checksum validation error: " + error.message);
      return;
    }
  }
}

DeleteMinimalInstallFileStep::DeleteMinimalInstallFileStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kRemoveMinimalInstallFile) {}

void DeleteMinimalInstallFileStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Removing minimal install file.";
  *result = StepResult(StepResult::kStepSucceeded);
  const base::FilePath version_folder = context()->GetVersionFolder();
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    if (!base::PathExists(version_folder.Append(ResourceRelativePath(resource)))) return;
  }
  InstallerError error;
  if (!context()->GetTransaction()->Run(std::make_unique<DeleteFileOperation>(
                                            version_folder.Append(kMinimalInstallMarkerFileName),
                                            /*check_in_use=*/false),
                                        &error)) {
    LOG(WARNING) << "Minimal install file left: " << error.message;
  }
}

}  // namespace installer
