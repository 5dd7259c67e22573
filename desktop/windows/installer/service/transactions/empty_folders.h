// Tidying up after the file operations: folders that a change left empty.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_

#include "base/files/file_path.h"

namespace installer {

// Removes |folder|, then its parent, and so on, stopping at the first folder
// that cannot be removed (not empty, in use, missing) or that equals |stop|,
// which stays. A non-empty folder is never touched.
void RemoveEmptyFolders(const base::FilePath& folder, const base::FilePath& stop = {});

// Removes the empty |folder| and its emptied parents as RemoveEmptyFolders
// does, up to and including |top| and never above it: the folders above an
// installation are the user's, empty or not. Nothing is removed when |folder|
// is not |top| or below it.
void RemoveEmptyFoldersUpTo(const base::FilePath& folder, const base::FilePath& top);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_
