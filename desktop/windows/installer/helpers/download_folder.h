// Finding a folder for the installer's downloads from which a program may be
// started: some machines forbid running programs from the temporary folder,
// so each candidate is proved by starting a copy of the installer from it.
// Main thread; blocks while the probe runs.
#ifndef DESKTOP_WINDOWS_INSTALLER_HELPERS_DOWNLOAD_FOLDER_H_
#define DESKTOP_WINDOWS_INSTALLER_HELPERS_DOWNLOAD_FOLDER_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

// |folder| becomes |folder|\|name|, created when missing. Without an
// executable that is enough; with one, a copy of it must start from there
// (with --version) for the folder to count. A failed candidate is removed
// again when it is empty.
bool TryRunnableFolder(const std::wstring& name, const base::FilePath& executable,
                       base::FilePath* folder);

// Resolves |path_key| and tries |name| below it.
bool PrepareFolderUnderPathKey(const std::wstring& name, const base::FilePath& executable,
                               base::FilePath* folder, int path_key);

// Tries the temporary folder, the Downloads folder, the home folder and the
// executable's own folder, in that order.
bool FindRunnableFolder(const std::wstring& name, const base::FilePath& executable,
                        base::FilePath* folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_HELPERS_DOWNLOAD_FOLDER_H_
