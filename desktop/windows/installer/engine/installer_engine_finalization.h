// What follows a successful installation in the user's own context: the
// shell associations and the components' own tasks after an elevated run,
// the user's profile brought in line with the new version, and the browser
// started. Nothing here fails the installation: a failure is logged or
// ignored. Runs on the engine's sequence and blocks it while the browser runs.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_FINALIZATION_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_FINALIZATION_H_

#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"

namespace installer {

class InstallerEngine;

void RunTasksAfterElevation(InstallerEngine* engine);
void FinalizeInstallation(InstallerEngine* engine);

struct ProfileUpdate {
  base::FilePath profile_folder;
  // The folder of the version just installed.
  base::FilePath version_folder;
  std::wstring language;
  bool autoupdate = false;
  // The partner's content file is put into a profile that has none.
  bool keep_custom_partner_content = false;
};
// Returns once the changed preference files are on disk, so that a browser
// started next reads them.
void UpdateProfileAfterInstallation(const ProfileUpdate& update);

// The starter of the installation in |installation_folder|, with the import
// switches of |own|; maximised unless this was an upgrade.
base::CommandLine MakeBrowserLaunchCommandLine(const base::FilePath& installation_folder,
                                               const base::CommandLine& own, bool upgrade);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_FINALIZATION_H_
