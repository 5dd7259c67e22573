// Unpacks a 7z archive into a folder; the rollback removes every file it
// wrote and every folder it created.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_UNPACK_ARCHIVE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_UNPACK_ARCHIVE_OPERATION_H_

#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class LzmaUtil;
class UnpackProgressObserver;

class UnpackArchiveOperation : public Operation {
 public:
  // |unpacker| and |observer| (may be null) are not owned and must live
  // until Do() has returned.
  UnpackArchiveOperation(const base::FilePath& archive, const base::FilePath& target,
                         LzmaUtil* unpacker, UnpackProgressObserver* observer);
  ~UnpackArchiveOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  bool Unpack(InstallerError* error);

  const base::FilePath archive_;
  const base::FilePath target_;
  std::vector<base::FilePath> written_files_;
  // Every level that the unpack created, parents first.
  std::vector<base::FilePath> created_folders_;
  LzmaUtil* unpacker_;
  UnpackProgressObserver* const observer_;
  bool written_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_UNPACK_ARCHIVE_OPERATION_H_
