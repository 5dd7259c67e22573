// Removing the browser's profile when an uninstallation is asked to. Where the
// profile lies comes from the installation's preferences, which anyone who
// could write them may have pointed anywhere; so a folder is only ever
// removed when it is not, and does not hold, a folder that the system or the
// user cannot do without. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_

#include "base/files/file_path.h"

namespace installer {

// False (and logged) for a path that is not absolute, a volume root, and a
// folder that is or holds Windows, a Program Files folder, the folder of the
// users' homes or any home in it, or a desktop, documents, application-data
// or temporary folder.
bool IsRemovableProfileFolder(const base::FilePath& folder);

// Removes |folder| with everything in it when IsRemovableProfileFolder
// allows it. False when it did not go.
bool RemoveProfileFolder(const base::FilePath& folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_
