/*
 * Makes room at the destination through sub-operations, then moves the file. |moved_| tells
 * whether the move is in effect: Do() sets it last and Rollback() clears it once the file is back.
 * The destructor tidies the source folders only while it is set, so a move that failed or was
 * undone leaves them alone.
 */
#include "desktop/windows/installer/service/transactions/move_file_operation.h"

#include <windows.h>

#include <memory>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/empty_folders.h"
#include "desktop/windows/installer/service/transactions/read_only_attribute.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

MoveFileOperation::MoveFileOperation(const base::FilePath& source,
                                     const base::FilePath& destination)
    : source_(source), destination_(destination) {}

MoveFileOperation::~MoveFileOperation() {
  // After a rollback the source folder holds the file again and stays.
  if (moved_) RemoveEmptyFolders(source_.DirName());
}

bool MoveFileOperation::Do(Transaction* sub_operations, InstallerError* error) {
  if (!MakeRoomForDestination(sub_operations, error)) return false;
  VLOG(1) << "Moving " << source_ << " to " << destination_;
  // Only logged: the move is still tried, and its result decides.
  if (!ClearReadOnlyAttribute(source_)) LOG(ERROR) << "Couldn't clear RO attribute of " << source_;
  if (!base::Move(source_, destination_)) {
    LOG(ERROR) << "File move failed";
    return error->SetFromWindowsError(kResultFailed, "Could not move the file", ::GetLastError(),
                                      destination_.value());
  }
  VLOG(1) << "File moved successfully";
  moved_ = true;
  return true;
}

bool MoveFileOperation::MakeRoomForDestination(Transaction* sub_operations, InstallerError* error) {
  base::FilePath folder = destination_.DirName();
  // A folder that does not exist yet cannot hold a file in the way, so creating it is enough.
  if (!base::DirectoryExists(folder)) {
    if (sub_operations->Run(std::make_unique<CreateFolderOperation>(folder), error)) return true;
    return error->Append("Cannot create folder for the moved file");
  }
  // Run as a sub-operation, so that a rollback also brings back the file that was in the way.
  if (!base::PathExists(destination_) ||
      sub_operations->Run(std::make_unique<DeleteFileOperation>(destination_, false), error))
    return true;
  return error->Append("Cannot delete the file that has the same name as the move target");
}

void MoveFileOperation::Rollback() {
  if (!moved_) return;
  if (base::Move(destination_, source_)) {
    VLOG(1) << "File move rolled back successfully";
    // Cleared only on success; if moving back fails, the file is still at the destination and the
    // flag stays true to that.
    moved_ = false;
  }
}

}  // namespace installer
