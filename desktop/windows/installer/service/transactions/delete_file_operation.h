// Deletes a file in two stages: Do() renames it aside, next to itself, and
// only the commit removes it. A running executable can be renamed but not
// deleted, so a program that is still running does not stop an update; the
// moved-aside file that still cannot be removed at commit goes at the next
// restart.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class DeleteFileOperation : public Operation {
 public:
  // |check_in_use| refuses an .exe or .dll that a process has loaded or open
  // (an uninstallation must not leave a running program without its files).
  // |remove_empty_parents| removes the folders that the commit leaves empty.
  DeleteFileOperation(const base::FilePath& path, bool check_in_use, bool remove_empty_parents);
  // The commit: removes the moved-aside file (or schedules that for the next
  // restart) and, when asked, the emptied parent folders.
  ~DeleteFileOperation() override;

  bool Do(Transaction* sub_operations, std::string* error) override;
  void Rollback() override;

 private:
  // The current user's write and delete access, granted for good when
  // missing.
  bool ObtainDeleteAccess(std::string* error);
  bool MoveAside(std::string* error);
  bool IsInUse() const;

  const base::FilePath path_;
  base::FilePath old_path_;
  // Set while the file waits under |old_path_| for the commit.
  bool pending_ = false;
  const bool check_in_use_;
  const bool remove_empty_parents_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_
