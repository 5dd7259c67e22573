#include "desktop/windows/installer/steps/install_helper_step.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/files/file_util.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

bool IsWow64() {
  BOOL wow64 = FALSE;
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

InstallHelperStep::InstallHelperStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kInstallHelper) {}

void InstallHelperStep::Run(StepResult* result, int attempt) {
  const bool use_64_bit = IsWow64();
  const base::FilePath helper(use_64_bit ? kSetupHelper64FileName : kSetupHelperFileName);
  Transaction* transaction = context()->GetTransaction();
  InstallerError error;
  if (context()->IsDirectUnpacking()) {
    // Both helpers were unpacked; the one this machine cannot use goes, so
    // that the version folder holds only files the status lists and an
    // uninstallation removes.
    const base::FilePath unused =
        version_folder().Append(use_64_bit ? kSetupHelperFileName : kSetupHelper64FileName);
    if (base::PathExists(unused) &&
        !transaction->Run(std::make_unique<DeleteFileOperation>(unused, /*check_in_use=*/false),
                          &error)) {
      *result = StepResult(StepResult::kStepRetryThenSkip, std::move(error));
      return;
    }
  } else if (!transaction->Run(std::make_unique<CopyFileOperation>(package_folder().Append(helper),
                                                                   version_folder().Append(helper)),
                               &error)) {
    *result = StepResult(StepResult::kStepRetryThenSkip, std::move(error));
    return;
  }
  new_status()->files.push_back(helper);
  *result = StepResult(StepResult::kStepSucceeded);
}

}  // namespace installer
