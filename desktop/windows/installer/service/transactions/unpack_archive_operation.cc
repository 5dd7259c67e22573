#include "desktop/windows/installer/service/transactions/unpack_archive_operation.h"

#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/read_only_attribute.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

UnpackArchiveOperation::UnpackArchiveOperation(const base::FilePath& archive,
                                               const base::FilePath& target, LzmaUtil* unpacker,
                                               UnpackProgressObserver* observer)
    : archive_(archive), target_(target), unpacker_(unpacker), observer_(observer) {}

UnpackArchiveOperation::~UnpackArchiveOperation() = default;

bool UnpackArchiveOperation::Do(Transaction* sub_operations, InstallerError* error) {
  if (!base::DirectoryExists(target_) &&
      !sub_operations->Run(std::make_unique<CreateFolderOperation>(target_.DirName()), error)) {
    return error->Append("Cannot create a folder to place the files in.");
  }
  VLOG(1) << "Unpacking " << archive_ << " to " << target_;
  if (!base::PathExists(archive_)) {
    LOG(ERROR) << "The archive " << archive_ << " does not exist.";
    return error->Set(kResultFailed, "The archive " + archive_.AsUTF8Unsafe() + " does not exist.",
                      archive_.value());
  }
  bool unpacked = Unpack(error);
  // The archive is closed as soon as it is unpacked: the process that
  // fetched it must be able to remove it (and its folder) while this one
  // runs on.
  unpacker_->Close();
  unpacker_ = nullptr;
  return unpacked;
}

bool UnpackArchiveOperation::Unpack(InstallerError* error) {
  if (int result = unpacker_->Open(archive_); result != LzmaUtil::kOpenOk) {
    error->Set(kResultFailed, "Could not open the archive: " + std::to_string(result),
               archive_.value());
    LOG(ERROR) << "Could not open the archive";
    return false;
  }
  int result = unpacker_->UnPack(target_, {}, observer_, &written_files_, &created_folders_);
  if (result != LzmaUtil::kUnpackOk) {
    error->Set(kResultFailed, "Could not lzma unpack, error code: " + std::to_string(result),
               target_.value());
    LOG(ERROR) << "Could not unpack";
    written_ = !written_files_.empty() || !created_folders_.empty();
    return false;
  }
  written_ = true;
  for (const base::FilePath& file : written_files_) {
    if (!ClearReadOnlyAttribute(file)) LOG(ERROR) << "Couldn't clear RO attribute of " << file;
  }
  VLOG(1) << "Archive unpacked successfully";
  return true;
}

void UnpackArchiveOperation::Rollback() {
  if (!written_) return;
  for (const base::FilePath& file : written_files_) base::DeleteFile(file);
  // Deepest first; a folder that gained something since stays.
  for (auto folder = created_folders_.rbegin(); folder != created_folders_.rend(); ++folder)
    base::DeleteEmptyFolder(*folder);
  written_ = false;
}

}  // namespace installer
