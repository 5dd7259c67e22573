// Decisions about where the running installer is that several parts of the
// installer share. A process-wide object behind an interface, so that an
// operation can be replaced as a whole; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_INSTALLER_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_INSTALLER_UTILS_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

class InstallerUtils {
 public:
  virtual ~InstallerUtils() = default;

  // Whether the running executable lies in an unpacked package (or, for an
  // uninstall run, in an installation folder).
  virtual bool IsRunningInsidePackage() = 0;

  // Puts the lines of a package's file list in front of |entries|: one
  // relative path a line, blanks inside a line kept, empty lines dropped. The
  // entries are not checked here. False, with the error record filled, when
  // the file cannot be read.
  virtual bool ReadFilesList(const base::FilePath& path, std::vector<std::string>* entries) = 0;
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
