#include "desktop/windows/installer/service/transactions/copy_file_operation.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/read_only_attribute.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

namespace {

// The classic path limit, without its terminating NUL.
constexpr size_t kMaxPathLength = MAX_PATH - 1;

}  // namespace

CopyFileOperation::CopyFileOperation(const base::FilePath& source,
                                     const base::FilePath& destination, Check check)
    : source_(source), destination_(destination), check_(std::move(check)) {}

CopyFileOperation::~CopyFileOperation() = default;

bool CopyFileOperation::Do(Transaction* sub_operations, InstallerError* error) {
  if (!MakeRoomForDestination(sub_operations, error)) return false;
  VLOG(1) << "Copying " << source_ << " to " << destination_;
  if (!base::PathExists(source_)) {
    LOG(ERROR) << "The source file " << source_ << " does not exist.";
    return error->Set(kResultFailed,
                      "The source file " + source_.AsUTF8Unsafe() + " does not exist.",
                      source_.value());
  }
  // The copy goes on: a read-only source copies all the same, and the
  // destination's own attribute is cleared after the copy.
  if (!ClearReadOnlyAttribute(source_)) LOG(ERROR) << "Couldn't clear RO attribute of " << source_;
  if (!Copy(error)) {
    LOG(ERROR) << "File copy failed " << error->message;
    return false;
  }
  if (!CheckCopy(error)) return false;
  VLOG(1) << "File copied successfully";
  return true;
}

bool CopyFileOperation::MakeRoomForDestination(Transaction* sub_operations, InstallerError* error) {
  base::FilePath folder = destination_.DirName();
  if (!base::DirectoryExists(folder)) {
    if (!sub_operations->Run(std::make_unique<CreateFolderOperation>(folder), error))
      return error->Append("Cannot create a folder to place the file in.");
    return true;
  }
  if (base::PathExists(destination_) &&
      !sub_operations->Run(std::make_unique<DeleteFileOperation>(destination_, false), error))
    return error->Append(
        "Cannot delete the already existing file to make room for the copied file.");
  return true;
}

bool CopyFileOperation::Copy(InstallerError* error) {
  if (source_.ReferencesParent() || destination_.ReferencesParent())
    return error->Set(kResultFailed, "One of the paths references parent.", destination_.value());
  if (source_.value().size() > kMaxPathLength || destination_.value().size() > kMaxPathLength)
    return error->Set(kResultFailed, "One of the paths is too long.", destination_.value());
  if (!base::CopyFile(source_, destination_)) {
    return error->SetFromWindowsError(kResultFailed, "Could not CopyFile because of an error",
                                      ::GetLastError(), destination_.value());
  }
  copied_ = true;
  DWORD attributes = ::GetFileAttributesW(destination_.value().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return error->SetFromWindowsError(
        kResultFailed, "Could not get file attributes on destination because of an error",
        ::GetLastError(), destination_.value());
  }
  ClearReadOnlyAttribute(destination_);
  return true;
}

bool CopyFileOperation::CheckCopy(InstallerError* error) {
  if (!check_) return true;
  const base::win::ScopedFileHandle held = base::HoldFileUnchanged(destination_);
  if (!held.is_valid()) {
    return error->SetFromWindowsError(kResultFailed, "Cannot hold the copy against changes",
                                      ::GetLastError(), destination_.value());
  }
  return check_(destination_, error);
}

void CopyFileOperation::Rollback() {
  if (copied_) base::DeleteFile(destination_);
  copied_ = false;
}

}  // namespace installer
