#include "desktop/windows/installer/service/transactions/create_folder_operation.h"

#include <vector>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/empty_folders.h"

namespace installer {

namespace {

// Makes the levels below |ancestor|, which exists, down to |folder|, each
// with the rights of a folder for all users.
bool CreateLevelsForAllUsers(const base::FilePath& ancestor, const base::FilePath& folder) {
  std::vector<base::FilePath> levels;
  for (base::FilePath level = folder; level != ancestor; level = level.DirName())
    levels.push_back(level);
  SecurityUtils* security = GetSecurityUtils();
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (!security->CreateFolderForAllUsers(*level)) return false;
  }
  return true;
}

}  // namespace

CreateFolderOperation::CreateFolderOperation(const base::FilePath& folder, bool for_all_users)
    : folder_(folder), for_all_users_(for_all_users) {}

CreateFolderOperation::~CreateFolderOperation() = default;

bool CreateFolderOperation::Do(Transaction* sub_operations, InstallerError* error) {
  VLOG(1) << "Attempting to create folder " << folder_;
  if (base::DirectoryExists(folder_)) {
    VLOG(1) << "Folder already exists";
    return true;
  }
  base::FilePath ancestor = folder_;
  do {
    base::FilePath parent = ancestor.DirName();
    if (parent == ancestor) {
      error->Set(kResultFailed, "Failed folder creation: No valid ancestor found", folder_.value());
      LOG(ERROR) << "Failed folder creation";
      return false;
    }
    ancestor = parent;
  } while (!base::DirectoryExists(ancestor));
  VLOG(1) << "Valid ancestor";

  const bool created =
      for_all_users_ ? CreateLevelsForAllUsers(ancestor, folder_) : base::CreateDirectory(folder_);
  if (!created) {
    error->SetFromWindowsError(kResultFailed, "Cannot create directory", ::GetLastError(),
                               folder_.value());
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
