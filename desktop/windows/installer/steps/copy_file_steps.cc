#include "desktop/windows/installer/steps/copy_file_steps.h"

#include <memory>

#include "base/files/file_util.h"
#include "base/json/json_file_value_deserializer.h"
#include "base/logging.h"
#include "desktop/windows/installer/checksum_checker/file_hash.h"
#include "desktop/windows/installer/common/downloadable_resources.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/package_file_names.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

constexpr char kFileCopyRetryEvent[] = "file_copy_retry";

std::string CopyStepName(const base::FilePath& relative_path) {
  return std::string(step_names::kCopyFile) + ":" + relative_path.AsUTF8Unsafe();
}

// The resource pack that |relative_path| names, if it names one.
const DownloadableResource* FindResource(const base::FilePath& relative_path) {
  const base::FilePath name = relative_path.NormalizePathSeparators();
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    if (base::FilePath::CompareEqualIgnoreCase(name.value(),
                                               ResourceRelativePath(resource).value()))
      return &resource;
  }
  return nullptr;
}

// Why |copy|, installed as |relative_path| from a folder of the user's, may
// not stay; empty when it may.
std::string RefuseAdditionalFile(const base::FilePath& relative_path, const base::FilePath& copy) {
  if (const DownloadableResource* resource = FindResource(relative_path)) {
    std::string error;
    if (!CheckFileHash(copy, resource->sha1_base64, &error))
      return "not the resource pack a full package ships: " + error;
    return {};
  }
  if (!IsPlainComponentSignatureAccepted(copy, relative_path))
    return "a program that its maker did not sign";
  return {};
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
                     destination.AsUTF8Unsafe() + " because of error: " + error_.text);
}

void InstallFileCopyStep::OnCopied() { new_status()->files.push_back(relative_path()); }

CopyFileOperation::Check AdditionalFileCopyStep::MakeCheck() {
  refusal_.clear();
  return [this](const base::FilePath& copy, OperationError* error) {
    refusal_ = RefuseAdditionalFile(relative_path(), copy);
    if (refusal_.empty()) return true;
    LOG(ERROR) << "Refusing additional file \"" << relative_path().AsUTF8Unsafe()
               << "\": " << refusal_;
    return error->Append(refusal_);
  };
}

void RootFileCopyStep::OnCopied() { new_status()->root_files.push_back(relative_path()); }

base::FilePath RootFileCopyStep::GetDestinationFolder() const {
  return context()->GetSettingsInstallFolder();
}

StarterCopyStep::StarterCopyStep(InstallerStepContext* context)
    : CopyFileStep(context, base::FilePath(kStarterName)) {}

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
  OperationError error;
  if (!context()->GetTransaction()->Run(
          std::make_unique<DeleteFileOperation>(version_folder().Append(relative_path()),
                                                /*check_in_use=*/false),
          &error)) {
    LOG(WARNING) << "The starter's copy stays in the version folder: " << error.text;
  }
}

PrefDefaultOverridesCopyStep::PrefDefaultOverridesCopyStep(InstallerStepContext* context)
    : CopyFileStep(context, base::FilePath(kPrefDefaultOverridesName)) {}

bool PrefDefaultOverridesCopyStep::ShouldSkip(const base::FilePath& source) {
  if (!base::PathExists(source)) return true;
  return !base::JSONFileValueDeserializer(source).Deserialize(nullptr, nullptr).has_value();
}

base::FilePath PrefDefaultOverridesCopyStep::GetDestinationFolder() const {
  return context()->GetSettingsInstallFolder();
}

}  // namespace installer
