// Copies a file over whatever is at the destination. A file that was there
// is moved aside by a sub-operation, so the rollback brings it back. A copy
// of a file from a folder that others can write may be checked before it
// counts as done: the check sees the copy itself, held against changes, so
// what it passes is what stays installed.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_

#include <functional>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class CopyFileOperation : public Operation {
 public:
  // Whether the copy at the given path may stay; false (with the reason in
  // the error) undoes the copy.
  using Check = std::function<bool(const base::FilePath& copy, InstallerError* error)>;

  CopyFileOperation(const base::FilePath& source, const base::FilePath& destination,
                    Check check = {});
  ~CopyFileOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  bool MakeRoomForDestination(Transaction* sub_operations, InstallerError* error);
  bool Copy(InstallerError* error);
  bool CheckCopy(InstallerError* error);

  const base::FilePath source_;
  const base::FilePath destination_;
  const Check check_;
  bool copied_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_
