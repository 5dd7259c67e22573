// Deletes a file in two stages: Do() renames it aside, next to itself, and
// only the commit removes it. A running executable can be renamed but not
// deleted, so a program that is still running does not stop an update; the
// moved-aside file that still cannot be removed at commit goes at the next
// restart. A link that cannot be renamed as itself (a Unix link under Wine)
// is removed as the link at once, and what it leads to is never touched.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class DeleteFileOperation : public Operation {
 public:
  // |check_in_use| refuses an .exe or .dll that a process has loaded or open
  // (an uninstallation must not leave a running program without its files).
  DeleteFileOperation(const base::FilePath& path, bool check_in_use);
  // Also removes the folders that the commit leaves empty, from the file's
  // own up to and including |remove_emptied_up_to| (the installation's
  // folder, say), never above it.
  DeleteFileOperation(const base::FilePath& path, bool check_in_use,
                      const base::FilePath& remove_emptied_up_to);
  // The commit: removes the moved-aside file (or schedules that for the next
  // restart) and, when asked, the emptied parent folders.
  ~DeleteFileOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  // The current user's write and delete access, granted for good when
  // missing.
  bool ObtainDeleteAccess(InstallerError* error);
  bool IsLinkThatCannotMoveAside() const;
  bool RemoveLink();
  bool MoveAside(InstallerError* error);
  bool IsInUse() const;

  const base::FilePath path_;
  base::FilePath old_path_;
  // Set while the file waits under |old_path_| for the commit.
  bool pending_ = false;
  const bool check_in_use_;
  // Empty: the folders stay.
  const base::FilePath remove_emptied_up_to_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_FILE_OPERATION_H_
