#include "desktop/windows/installer/steps/replace_status_file_operation.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"

namespace installer {

ReplaceStatusFileOperation::ReplaceStatusFileOperation(const base::FilePath& file,
                                                       InstallationStatus status)
    : file_(file), status_(std::move(status)) {}

ReplaceStatusFileOperation::~ReplaceStatusFileOperation() = default;

bool ReplaceStatusFileOperation::Do(Transaction* sub_operations, std::string* error) {
  if (base::PathExists(file_)) {
    std::string previous;
    if (!base::ReadFileToString(file_, &previous)) {
      // Without the old contents a rollback could not restore them.
      if (error) *error += "Cannot read the previous status file " + file_.AsUTF8Unsafe();
      return false;
    }
    previous_ = std::move(previous);
  }
  if (!JsonInstallationStatusWriter::Write(status_, file_)) {
    if (error) *error += "Cannot write the status file " + file_.AsUTF8Unsafe();
    return false;
  }
  written_ = true;
  return true;
}

void ReplaceStatusFileOperation::Rollback() {
  if (!written_) return;
  written_ = false;
  const bool restored =
      previous_ ? base::WriteFileAtomically(file_, *previous_) : base::DeleteFile(file_);
  if (!restored) LOG(ERROR) << "Cannot restore the previous status file " << file_;
}

}  // namespace installer
