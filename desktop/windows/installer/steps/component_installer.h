// The optional components that an installation brings along: where each
// one's installer lies and how it is asked to install or uninstall. Their
// names reach us from the command line and from stored statuses, so a name
// is only used when it is one plain folder name. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_INSTALLER_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_INSTALLER_H_

#include <optional>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"

namespace installer {

// Whether |name| can name a component: one folder name that stays where it
// is put.
bool IsValidComponentName(const std::string& name);

// "<name>_setup.exe" in |folder|; for "suite", "companion_setup.exe" there
// when the first is missing.
base::FilePath GetComponentInstallerPath(const base::FilePath& folder, const std::string& name);

// Where a component is installed: the installation folder joined with its
// name. None for a name that IsValidComponentName refuses.
std::optional<base::FilePath> GetComponentFolder(const base::FilePath& installation_folder,
                                                 const std::string& name);

base::CommandLine MakeComponentInstallCommandLine(const base::FilePath& installer,
                                                  const base::FilePath& component_folder,
                                                  bool copy_only, bool all_users);
base::CommandLine MakeComponentUninstallCommandLine(const base::FilePath& installer, bool copy_only,
                                                    bool all_users);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_INSTALLER_H_
