// The installation folder proposed when the user names none: the folder
// given on the command line, else the one remembered from an earlier
// installation, else a standard folder for the installation mode (all users,
// current user, standalone) and the package's architecture. For the
// standalone mode the standard folder is the best removable or other drive
// found at start-up. Stateless apart from the registry and the drives it
// reads; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_DEFAULT_INSTALL_FOLDER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_DEFAULT_INSTALL_FOLDER_H_

#include <optional>

#include "base/files/file_path.h"
#include "desktop/windows/installer/utils/architecture.h"

namespace installer {

// Where a default folder may come from; a bit set, tried from the highest
// bit down.
enum InstallFolderSource : int {
  kInstallFolderFromStandard = 1,
  kInstallFolderFromRegistry = 2,
  kInstallFolderFromCommandLine = 4,
  kInstallFolderFromAnySource = 7,
};

// The folders that the settings found at start-up and keep.
struct InstallFolderCandidates {
  base::FilePath command_line;
  base::FilePath registry;
  std::optional<base::FilePath> standalone;
};

// The value of the product's registry key that remembers where a stream was
// last installed: the stream's name between the prefix and the suffix. An
// earlier 64-bit installer appended the x64 suffix to it.
inline constexpr wchar_t kLastInstallPathPrefix[] = L"Last ";
inline constexpr wchar_t kLastInstallPathSuffix[] = L" Install Path";
inline constexpr wchar_t kLastInstallPathX64Suffix[] = L" x64";

// The folder remembered in the product's registry key by an earlier
// installation; empty unless it is absolute and an existing directory.
base::FilePath ReadLastInstallPath(Architecture architecture);

// The standalone folder: the visible product name on the best drive that has
// a medium, or on the desktop. None in an autoupdate run, which never
// changes the mode of an installation.
std::optional<base::FilePath> FindStandaloneDefault(bool autoupdate);

// The first of |sources| that gives a folder; may be empty. The registry is
// not consulted for a standalone installation, which must not follow an
// installation made for this machine.
base::FilePath GetDefaultInstallFolderFor(int sources, Architecture architecture, bool all_users,
                                          bool copy_only,
                                          const InstallFolderCandidates& candidates);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_DEFAULT_INSTALL_FOLDER_H_
