// Turning an entry of a stored status (its version sub-folder, a file) into a
// path that a step may delete. A status file is data from the disk: whoever
// could write it must not be able to steer a deletion outside the
// installation, either by the text of an entry or by a junction or link
// placed inside the folder.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_ENTRY_PATH_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_ENTRY_PATH_H_

#include <optional>

#include "base/files/file_path.h"

namespace installer {

// |folder| joined with |sub_folder|, or none (logged) when the sub-folder
// could reach outside |folder|. An empty sub-folder is |folder| itself.
std::optional<base::FilePath> ResolveStatusSubfolder(const base::FilePath& folder,
                                                     const base::FilePath& sub_folder);

// |folder| joined with |entry|, or none (logged) when the entry could reach
// outside |folder|: by its text, or because a folder on the way below
// |folder| is a junction or link.
std::optional<base::FilePath> ResolveStatusFileEntry(const base::FilePath& folder,
                                                     const base::FilePath& entry);

// Whether |folder| is a folder of the installation's own that files may be
// written into and taken out of by name: a directory, not a junction or link
// that someone placed under its name. What stands there instead is left
// alone: a link cannot be moved aside or removed safely everywhere (some
// systems follow it even when asked not to).
bool IsPlainFolder(const base::FilePath& folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_STATUS_ENTRY_PATH_H_
