// Tidying up after the file operations: folders that a change left empty.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_

#include "base/files/file_path.h"

namespace installer {

// Removes |folder|, then its parent, and so on, stopping at the first folder
// that cannot be removed (not empty, in use, missing) or that equals |stop|,
// which stays. A non-empty folder is never touched.
void RemoveEmptyFolders(const base::FilePath& folder, const base::FilePath& stop = {});

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_EMPTY_FOLDERS_H_
