#include "desktop/windows/installer/steps/copy_file_steps.h"

#include <memory>

#include "base/files/file_util.h"
#include "base/json/json_file_value_deserializer.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/installer/steps/user_folder_file_check.h"

namespace installer {

namespace {

constexpr char kFileCopyRetryEvent[] = "file_copy_retry";

std::string CopyStepName(const base::FilePath& relative_path) {
  return std::string(step_names::kCopyFile) + ":" + relative_path.AsUTF8Unsafe();
}

}  // namespace

bool IsCopyFileStepName(std::string_view name) {
  return name.find(step_names::kCopyFile) != std::string_view::npos;
}

CopyFileStep::CopyFileStep(InstallerStepContext* context, const base::FilePath& relative_path)
    : InstallerStep(context, CopyStepName(relative_path)), relative_path_(relative_path) {}

CopyFileStep::~CopyFileStep() = default;

void CopyFileStep::Run(StepResult* result, int attempt) {
  if (attempt > 0) context()->ReportImportantEvent(kFileCopyRetryEvent);
  VLOG(1) << "Copying file " << relative_path_;
  const base::FilePath source = GetSourceFolder().Append(relative_path_);
  const base::FilePath destination = GetDestinationFolder().Append(GetRelativeDestination());
  if (ShouldSkip(source)) {
    *result = StepResult(StepResult::kStepSucceeded);
    return;
  }
  error_ = {};
  if (context()->GetTransaction()->Run(
          std::make_unique<CopyFileOperation>(source, destination, MakeCheck()), &error_)) {
    *result = StepResult(StepResult::kStepSucceeded);
    OnCopied();
    return;
  }
  if (WasRefused()) {
    *result = StepResult(StepResult::kStepSucceeded);
    return;
  }
  *result =
      StepResult(IsCritical() ? StepResult::kStepRetryThenFail : StepResult::kStepRetryThenSkip,
                 kResultFileCopyFailed, destination.value(),
                 "Failed copying " + relative_path_.AsUTF8Unsafe() + " to " +
                     destination.AsUTF8Unsafe() + " because of error: " + error_.message);
}

void InstallFileCopyStep::OnCopied() { new_status()->files.push_back(relative_path()); }

CopyFileOperation::Check AdditionalFileCopyStep::MakeCheck() {
  return MakeUserFolderFileCheck(relative_path(), &refusal_);
}

void RootFileCopyStep::OnCopied() { new_status()->root_files.push_back(relative_path()); }

base::FilePath RootFileCopyStep::GetDestinationFolder() const {
  return context()->GetSettingsInstallFolder();
}

StarterCopyStep::StarterCopyStep(InstallerStepContext* context)
    : CopyFileStep(context, base::FilePath(kStarterFileName)) {}

base::FilePath StarterCopyStep::GetSourceFolder() const {
  return context()->IsDirectUnpacking() ? version_folder() : package_folder();
}

base::FilePath StarterCopyStep::GetDestinationFolder() const {
  return context()->GetSettingsInstallFolder();
}

void StarterCopyStep::OnCopied() {
  if (!context()->IsDirectUnpacking()) return;
  // The starter belongs in the root only; the copy the archive left in the
  // version folder would otherwise be taken for one of the browser's files.
  InstallerError error;
  if (!context()->GetTransaction()->Run(
          std::make_unique<DeleteFileOperation>(version_folder().Append(relative_path()),
                                                /*check_in_use=*/false),
          &error)) {
    LOG(WARNING) << "The starter's copy stays in the version folder: " << error.message;
  }
}

PrefDefaultOverridesCopyStep::PrefDefaultOverridesCopyStep(InstallerStepContext* context)
    : CopyFileStep(context, base::FilePath(kPrefDefaultOverridesFileName)) {}

bool PrefDefaultOverridesCopyStep::ShouldSkip(const base::FilePath& source) {
  if (!base::PathExists(source)) return true;
  return !base::JSONFileValueDeserializer(source).Deserialize(nullptr, nullptr).has_value();
}

base::FilePath PrefDefaultOverridesCopyStep::GetDestinationFolder() const {
  return context()->GetSettingsInstallFolder();
}

}  // namespace installer
