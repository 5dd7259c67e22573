// Creates a folder with all its missing parents; the rollback removes exactly
// the levels it created, as long as they are empty. For an installation for
// all users every level is made with the rights of such a folder
// (SecurityUtils::CreateFolderForAllUsers): a level with the loose rights of
// a drive's root could be renamed and replaced by a user.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_FOLDER_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_FOLDER_OPERATION_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class CreateFolderOperation : public Operation {
 public:
  explicit CreateFolderOperation(const base::FilePath& folder, bool for_all_users = false);
  ~CreateFolderOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  const base::FilePath folder_;
  const bool for_all_users_;
  // The deepest folder that existed before; empty until Do() created one.
  base::FilePath existing_ancestor_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_FOLDER_OPERATION_H_
