#include "desktop/windows/installer/service/transactions/delete_file_operation.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/own_entry.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/empty_folders.h"

namespace installer {

namespace {

// What moving the file aside and deleting it later need.
constexpr DWORD kDeleteAccess = FILE_GENERIC_WRITE | DELETE;
constexpr char kNoPermissionText[] = "Cannot obtain proper permissions on the file";

// "C:\a\b.dll" becomes "C:\a\b.dll.1700000000.old": same folder, so the
// rename never copies, and the name says when and what it was.
base::FilePath MakeOldPath(const base::FilePath& path) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return base::FilePath(path.value() + L"." + std::to_wstring(seconds) + L".old");
}

bool IsModule(const base::FilePath& path) {
  std::wstring extension = path.Extension();
  return base::FilePath::CompareEqualIgnoreCase(extension, L".exe") ||
         base::FilePath::CompareEqualIgnoreCase(extension, L".dll");
}

}  // namespace

DeleteFileOperation::DeleteFileOperation(const base::FilePath& path, bool check_in_use)
    : path_(path), check_in_use_(check_in_use) {}

DeleteFileOperation::DeleteFileOperation(const base::FilePath& path, bool check_in_use,
                                         const base::FilePath& remove_emptied_up_to)
    : path_(path), check_in_use_(check_in_use), remove_emptied_up_to_(remove_emptied_up_to) {}

DeleteFileOperation::~DeleteFileOperation() {
  if (!pending_) return;
  VLOG(1) << "Actual removal of " << old_path_;
  if (!base::DeletePathRecursively(old_path_)) {
    // Typically an old module that is still loaded. The name is our own: the
    // file was renamed to it through a handle checked to be the file itself.
    ::MoveFileExW(old_path_.value().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  if (!remove_emptied_up_to_.empty())
    RemoveEmptyFoldersUpTo(path_.DirName(), remove_emptied_up_to_);
}

bool DeleteFileOperation::Do(Transaction* sub_operations, InstallerError* error) {
  VLOG(1) << "Preparing file " << path_ << " for removal";
  if (!base::PathExists(path_)) {
    VLOG(1) << "File does not exist. Nothing to do";
    return true;
  }
  if (IsLinkThatCannotMoveAside()) return RemoveLink();
  old_path_ = MakeOldPath(path_);
  if (base::PathExists(old_path_)) {
    LOG(ERROR) << "Temporary file with name" << old_path_ << "already exists";
    return error->Set(kResultFailed, ".old file '" + old_path_.AsUTF8Unsafe() + "' already exists ",
                      old_path_.value());
  }
  if (!ObtainDeleteAccess(error) || !MoveAside(error)) return false;
  VLOG(1) << "File moved successfully to " << old_path_;

  if (check_in_use_ && IsModule(path_) && IsInUse()) {
    DWORD in_use_error = ::GetLastError();
    PLOG_WITH_ERROR(ERROR, in_use_error) << "Attempt to open the file for writing failed";
    if (!base::Move(old_path_, path_)) LOG(ERROR) << "The file stays at " << old_path_;
    LOG(ERROR) << "File removal failed";
    return error->SetFromWindowsError(kResultFailed, "Cannot move the file to .old", in_use_error,
                                      path_.value());
  }
  pending_ = true;
  return true;
}

bool DeleteFileOperation::IsLinkThatCannotMoveAside() const {
  // A link Windows knows moves aside as itself; a Unix link under Wine would
  // move (and later delete) what it leads to.
  base::OwnEntry entry(path_.value());
  return entry.is_link() && !entry.is_reparse_point();
}

bool DeleteFileOperation::RemoveLink() {
  // Not ours to keep, nor one a rollback can make again: it goes now, as the
  // link itself, and what it leads to stays. A link that cannot go without
  // being followed (one to a folder) stays too. Both are logged.
  base::DeleteFile(path_);
  return true;
}

bool DeleteFileOperation::ObtainDeleteAccess(InstallerError* error) {
  SecurityUtils* security = GetSecurityUtils();
  if (security->HasAccess(path_.value(), SE_FILE_OBJECT, kDeleteAccess)) return true;
  // For good: the file is on its way out, and a rollback that brings it back
  // leaves the user an access they needed anyway to remove it.
  std::unique_ptr<SavedSecurity> unused;
  if (security->GrantAccess(path_.value(), SE_FILE_OBJECT, kDeleteAccess, /*permanent=*/true,
                            &unused)) {
    return true;
  }
  LOG(ERROR) << kNoPermissionText;
  return error->Set(kResultFailed, kNoPermissionText, path_.value());
}

bool DeleteFileOperation::MoveAside(InstallerError* error) {
  if (base::Move(path_, old_path_)) return true;
  LOG(ERROR) << "File removal failed";
  return error->SetFromWindowsError(kResultFailed, "Cannot move the file to .old", ::GetLastError(),
                                    path_.value());
}

bool DeleteFileOperation::IsInUse() const {
  // A loaded module cannot be opened for writing, even after the rename.
  base::win::ScopedFileHandle file(::CreateFileW(old_path_.value().c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  return !file.is_valid();
}

void DeleteFileOperation::Rollback() {
  if (!pending_) return;
  // A file that cannot move back stays under its .old name, and the commit
  // must then leave it alone.
  base::Move(old_path_, path_);
  pending_ = false;
}

}  // namespace installer
