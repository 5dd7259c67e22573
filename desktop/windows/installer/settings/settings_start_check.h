// Whether settings are good enough to start an installation with, and, when
// they are not, the error record that says why. The front end checks before
// it starts a backend, and the backend again before it changes anything.
// Main thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_START_CHECK_H_
#define DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_START_CHECK_H_

#include <string>
#include <vector>

namespace installer {

class Settings;
struct LowSpaceVolume;

// True for settings with an operation. Otherwise false, with the record set
// by the invalid reason: 3 for a bad path, 2 for a missing installation, 4
// (the drives as the path) for too little space, 1 for no reason known.
bool ValidateSettingsForStart(const Settings& settings);

// "drive C: (400 MB needed), drive D: (12 MB needed)" in the UI language.
std::wstring FormatDiskSpaceNeeded(const std::vector<LowSpaceVolume>& volumes);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_START_CHECK_H_
