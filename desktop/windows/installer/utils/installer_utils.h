// Decisions about where the running installer is that several parts of the
// installer share. A process-wide object behind an interface, so that an
// operation can be replaced as a whole; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_INSTALLER_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_INSTALLER_UTILS_H_

#include "base/files/file_path.h"

namespace installer {

class InstallerUtils {
 public:
  virtual ~InstallerUtils() = default;

  // Whether the running executable lies in an unpacked package (or, for an
  // uninstall run, in an installation folder).
  virtual bool IsRunningInsidePackage() = 0;
};

// The process-wide instance, created on first use.
InstallerUtils* GetInstallerUtils();

// The rule behind IsRunningInsidePackage for an executable at |exe_path|: an
// uninstall run needs the browser executable beside it; any other run also
// needs the package's "files_list" and must itself be named exactly
// "setup.exe".
bool IsExecutableInsidePackage(const base::FilePath& exe_path, bool uninstall);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_INSTALLER_UTILS_H_
