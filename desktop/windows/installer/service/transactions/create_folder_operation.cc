#include "desktop/windows/installer/service/transactions/create_folder_operation.h"

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/service_utils.h"
#include "desktop/windows/installer/service/transactions/empty_folders.h"

namespace installer {

CreateFolderOperation::CreateFolderOperation(const base::FilePath& folder) : folder_(folder) {}

CreateFolderOperation::~CreateFolderOperation() = default;

bool CreateFolderOperation::Do(Transaction* sub_operations, OperationError* error) {
  VLOG(1) << "Attempting to create folder " << folder_;
  if (base::DirectoryExists(folder_)) {
    VLOG(1) << "Folder already exists";
    return true;
  }
  base::FilePath ancestor = folder_;
  do {
    base::FilePath parent = ancestor.DirName();
    if (parent == ancestor) {
      error->Set(folder_.value(), "Failed folder creation: No valid ancestor found");
      LOG(ERROR) << "Failed folder creation";
      return false;
    }
    ancestor = parent;
  } while (!base::DirectoryExists(ancestor));
  VLOG(1) << "Valid ancestor";

  if (!base::CreateDirectory(folder_)) {
    error->Set(folder_.value(),
               "Cannot create directory: " + GetWindowsErrorText(::GetLastError()));
    // Levels made before the failure are taken back by the rollback.
    existing_ancestor_ = ancestor;
    return false;
  }
  existing_ancestor_ = ancestor;
  VLOG(1) << "Folder created successfully";
  return true;
}

void CreateFolderOperation::Rollback() {
  if (existing_ancestor_.empty()) return;
  // After a creation that failed half-way, the deepest level is missing.
  base::FilePath deepest = folder_;
  while (!base::DirectoryExists(deepest) && deepest.DirName() != deepest)
    deepest = deepest.DirName();
  RemoveEmptyFolders(deepest, existing_ancestor_);
}

}  // namespace installer
