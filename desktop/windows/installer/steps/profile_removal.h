// Removing the browser's profile when an uninstallation is asked to. Where the
// profile lies comes from the installation's preferences, which anyone who
// could write them may have pointed anywhere; so a folder is only ever
// removed when it is what the browser made, a profile, and when it is not,
// and does not hold, a folder that the system or the user cannot do without.
// Any thread that may use COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_

#include "base/files/file_path.h"

namespace installer {

// True (and logged) for a path that is not absolute, a volume root, and a
// folder that is or holds Windows, a Program Files folder, the folder of the
// users' homes or any home in it, or any known folder of the user or of the
// machine (desktop, documents, pictures, start menu, application data,
// temporary folder and the others the system lists).
bool IsProtectedFolder(const base::FilePath& folder);

// True when |folder| holds what the browser writes into every profile (its
// Local State or its Preferences), or holds nothing but such profiles (the
// folder of every user's profile).
bool IsBrowserProfileFolder(const base::FilePath& folder);

// Removes |profile| with everything in it when it is a browser profile and
// not protected, then its cache folder |cache| (empty or the same folder
// when it has none of its own) when that is not protected. Whatever is not
// removed is logged. False when the profile did not go.
bool RemoveProfileFolders(const base::FilePath& profile, const base::FilePath& cache);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_PROFILE_REMOVAL_H_
