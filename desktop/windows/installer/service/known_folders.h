// The paths of the shell's known folders (local application data, the start
// menu and the like), on Windows XP too. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_KNOWN_FOLDERS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_KNOWN_FOLDERS_H_

#include <windows.h>

#include <shtypes.h>

#include "base/files/file_path.h"

namespace installer {

// The folder |id| (or, where the known-folder call is missing, |csidl|).
// With |create|, a folder that does not exist yet is created.
bool GetKnownFolderPath(REFKNOWNFOLDERID id, int csidl, base::FilePath* path, bool create);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_KNOWN_FOLDERS_H_
