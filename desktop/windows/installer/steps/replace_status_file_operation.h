// Stores a status file as an operation of the run's transaction. The file is
// replaced atomically; a rollback puts back what was there before (or
// removes the file when there was none), so the status on disk never
// describes a run that was undone. Status files are small, so the previous
// contents are simply kept in memory; one too large to be a real status is
// moved aside instead. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_REPLACE_STATUS_FILE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_REPLACE_STATUS_FILE_OPERATION_H_

#include <optional>
#include <string>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class ReplaceStatusFileOperation : public Operation {
 public:
  ReplaceStatusFileOperation(const base::FilePath& file, InstallationStatus status);
  ~ReplaceStatusFileOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  const base::FilePath file_;
  const InstallationStatus status_;
  // What the file held before; none when there was no file.
  std::optional<std::string> previous_;
  bool written_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_REPLACE_STATUS_FILE_OPERATION_H_
