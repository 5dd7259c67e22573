// Copies a file over whatever is at the destination. A file that was there
// is moved aside by a sub-operation, so the rollback brings it back.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class CopyFileOperation : public Operation {
 public:
  CopyFileOperation(const base::FilePath& source, const base::FilePath& destination);
  ~CopyFileOperation() override;

  bool Do(Transaction* sub_operations, OperationError* error) override;
  void Rollback() override;

 private:
  bool MakeRoomForDestination(Transaction* sub_operations, OperationError* error);
  bool Copy(OperationError* error);

  const base::FilePath source_;
  const base::FilePath destination_;
  bool copied_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_COPY_FILE_OPERATION_H_
