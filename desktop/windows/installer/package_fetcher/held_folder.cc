#include "desktop/windows/installer/package_fetcher/held_folder.h"

#include <windows.h>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"

namespace installer {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A directory opens only with the backup-semantics flag; the reparse flag
// keeps a link from standing in for its target.
base::win::ScopedFileHandle OpenFolder(const base::FilePath& folder, DWORD share) {
  return base::win::ScopedFileHandle(
      ::CreateFileW(folder.value().c_str(), FILE_LIST_DIRECTORY, share, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

HeldFolder::HeldFolder(base::FilePath folder)
    : path_(std::move(folder)), hold_(HoldFolder(path_, FolderHold::kAgainstCleanUp)) {
  if (!hold_) PLOG(WARNING) << "Cannot hold " << path_.AsUTF8Unsafe();
}

base::win::ScopedFileHandle HoldFolder(const base::FilePath& folder, FolderHold kind) {
  // Renaming or removing the folder needs an open for deletion, which a
  // hold that does not share it refuses.
  base::win::ScopedFileHandle hold = OpenFolder(
      folder, kind == FolderHold::kInPlace ? FILE_SHARE_READ | FILE_SHARE_WRITE : kShareAll);
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!hold || !::GetFileInformationByHandle(hold.get(), &information) ||
      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return base::win::ScopedFileHandle();
  }
  return hold;
}

bool HeldFolder::Delete() {
  hold_.reset();
  return base::DeletePathRecursively(path_);
}

void RemoveAbandonedFolders(const base::FilePath& base_folder,
                            std::initializer_list<const wchar_t*> prefixes) {
  for (const wchar_t* prefix : prefixes) {
    base::FileEnumerator folders(base_folder, false, base::FileEnumerator::DIRECTORIES,
                                 std::wstring(prefix) + L"*");
    for (base::FilePath folder = folders.Next(); !folder.empty(); folder = folders.Next()) {
      // Refused while any other handle is open on it: an installer still
      // running holds its folders from the moment it makes them.
      if (!OpenFolder(folder, 0)) continue;
      LOG(INFO) << "Removing the abandoned folder " << folder.AsUTF8Unsafe();
      if (!base::DeletePathRecursively(folder))
        LOG(WARNING) << "Unable to delete " << folder.AsUTF8Unsafe();
    }
  }
}

}  // namespace installer
