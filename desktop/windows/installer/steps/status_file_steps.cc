/*
 * Stores the status of a run as the installation status file and, before an upgrade replaces it,
 * keeps the previous one under a time-stamped name. Changes to the disk go through the context's
 * transaction, so rolling it back undoes them. The two writing steps differ in the status they
 * build and share StoreStatus() to store it and report the outcome. MoveOldStatusStep has to run
 * before the write, while the old content is still there, and treats its own failures as warnings.
 */
#include "desktop/windows/installer/steps/status_file_steps.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/move_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/replace_status_file_operation.h"
#include "desktop/windows/installer/steps/status_entry_path.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

constexpr char kSaveStatusFailed[] = "Failed saving the installation status";

base::FilePath StatusFile(InstallerStepContext* context) {
  return context->GetInstallFolder().Append(kInstallationStatusFileName);
}

// Takes the status by value since it is moved into the operation. On failure the operation's error
// is kept and this layer's text is appended, so the result still names the file and the cause.
void StoreStatus(InstallerStepContext* context, InstallationStatus status, StepResult* result) {
  InstallerError error;
  if (context->GetTransaction()->Run(
          std::make_unique<ReplaceStatusFileOperation>(StatusFile(context), std::move(status)),
          &error)) {
    *result = StepResult(StepResult::kStepSucceeded);
    return;
  }
  error.Append(kSaveStatusFailed, kResultFailed);
  *result = StepResult(StepResult::kStepFailed, std::move(error));
}

std::wstring SecondsSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_wstring(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

WriteInstallationStatusStep::WriteInstallationStatusStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kWriteInstallationStatus) {}

void WriteInstallationStatusStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Writing the installation status";
  // Passes a copy, so the context's new status stays intact for later use.
  StoreStatus(context(), *new_status(), result);
}

UpdateInstallationStatusStep::UpdateInstallationStatusStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kUpdateInstallationStatus) {}

void UpdateInstallationStatusStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Writing the installation status";
  const InstallationStatus* existing = existing_status();
  if (!existing) {
    // A repair runs only on an installation whose status was read.
    *result = StepResult(StepResult::kStepFailed, kResultFailed, StatusFile(context()).value(),
                         kSaveStatusFailed);
    return;
  }
  // Starts from a copy of the existing status, so its version and other fields stay; only the file
  // list grows.
  InstallationStatus updated = *existing;
  // A set, not a search of the list per file: a status may list thousands.
  std::set<base::FilePath> listed(updated.files.begin(), updated.files.end());
  for (const base::FilePath& file : new_status()->files) {
    // insert() tells whether the file was new, which also drops a file named twice by this run.
    // The existing order is kept and additions go to the end: a, b plus b, c gives a, b, c.
    if (listed.insert(file).second) updated.files.push_back(file);
  }
  StoreStatus(context(), std::move(updated), result);
}

MoveOldStatusStep::MoveOldStatusStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kMoveOldStatus) {}

void MoveOldStatusStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Preserving previous installer status.";
  *result = StepResult(StepResult::kStepSucceeded);
  const base::FilePath folder = context()->GetInstallFolder();
  base::FilePath status_file = folder.Append(kInstallationStatusFileName);
  // The legacy file is considered only when there is no JSON file; with both present it stays
  // where it is.
  if (!base::PathExists(status_file))
    status_file = folder.Append(kLegacyInstallationStatusFileName);
  if (!base::PathExists(status_file)) {
    LOG(WARNING) << "No previous status file found.";
    return;
  }
  Transaction* transaction = context()->GetTransaction();
  const base::FilePath old_status_folder = folder.Append(kOldStatusFolderName);
  // Something that is there but is no plain folder, such as a file or a junction, is left alone,
  // and the run goes on without a kept status. Past this check, a folder that is missing can be
  // created.
  if (base::PathExists(old_status_folder) && !IsPlainFolder(old_status_folder)) {
    LOG(WARNING) << "Not keeping the previous status: " << old_status_folder
                 << " is not a folder of the installation";
    return;
  }
  InstallerError error;
  if (!base::DirectoryExists(old_status_folder)) {
    VLOG(1) << "Creating folder for old status files.";
    if (!transaction->Run(std::make_unique<CreateFolderOperation>(old_status_folder), &error)) {
      LOG(WARNING) << "Not keeping the previous status: " << error.message;
      return;
    }
  }
  // For the JSON file and a clock at 1700000000 this gives "installation_status.json.1700000000"
  // in the old-status folder.
  const base::FilePath target =
      old_status_folder.Append(status_file.BaseName()).AddExtension(SecondsSince1970());
  // The JSON file is copied, not moved: the new status replaces it in place,
  // so the folder never lacks a status and a run killed in between leaves an
  // installation the next run still knows, with its id and its files. The
  // legacy file has no successor of its name and goes.
  VLOG(1) << "Moving old status file.";
  std::unique_ptr<Operation> keep;
  if (status_file.BaseName().value() == kInstallationStatusFileName)
    keep = std::make_unique<CopyFileOperation>(status_file, target);
  else
    keep = std::make_unique<MoveFileOperation>(status_file, target);
  if (!transaction->Run(std::move(keep), &error))
    LOG(WARNING) << "Not keeping the previous status: " << error.message;
}

}  // namespace installer
