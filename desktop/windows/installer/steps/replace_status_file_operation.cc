#include "desktop/windows/installer/steps/replace_status_file_operation.h"

#include <memory>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

ReplaceStatusFileOperation::ReplaceStatusFileOperation(const base::FilePath& file,
                                                       InstallationStatus status)
    : file_(file), status_(std::move(status)) {}

ReplaceStatusFileOperation::~ReplaceStatusFileOperation() = default;

bool ReplaceStatusFileOperation::Do(Transaction* sub_operations, InstallerError* error) {
  if (base::PathExists(file_)) {
    std::string previous;
    if (ReadStatusFileText(file_, &previous)) {
      previous_ = std::move(previous);
    } else if (!sub_operations->Run(std::make_unique<DeleteFileOperation>(file_, false), error)) {
      // A file that cannot be read whole (a damaged one, far too large) is
      // moved aside instead, so that a rollback still puts it back.
      return error->Append("Cannot keep the previous status file " + file_.AsUTF8Unsafe());
    }
  }
  if (!JsonInstallationStatusWriter::Write(status_, file_)) {
    return error->Set(kResultFailed, "Cannot write the status file " + file_.AsUTF8Unsafe(),
                      file_.value());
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
