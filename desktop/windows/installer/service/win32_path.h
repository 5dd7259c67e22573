// Rules on Windows paths as text, before any file is touched: whether a path
// can name a file or folder at all, and whether a folder holds a path whatever
// the case of its letters. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_WIN32_PATH_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_WIN32_PATH_H_

#include <string_view>

#include "base/files/file_path.h"

namespace installer {

// Whether |path| can name a file (or a folder) on Windows at all: its length,
// its UNC form, forbidden characters, blanks and dots at the ends of a
// component, and the reserved device names. Relative paths may be valid.
bool IsValidWin32Path(std::wstring_view path, bool is_directory);

// base::FilePath::IsParent after lower-casing both by ASCII rules.
bool IsParentFolderIgnoringCase(const base::FilePath& folder, const base::FilePath& path);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_WIN32_PATH_H_
