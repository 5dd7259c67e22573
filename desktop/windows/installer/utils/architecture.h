// The architectures a package is built for, as the installer reads them from
// an executable and names them in requests and logs. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_ARCHITECTURE_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_ARCHITECTURE_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

enum Architecture : int {
  kArchitectureX86 = 0,
  kArchitectureX64 = 1,
  // Not a readable executable.
  kArchitectureInvalid = 2,
};

// "X86", "X64", "invalid"; empty for any other value.
std::string ArchitectureToString(int architecture);
// The same in lower case.
std::string ArchitectureToLowerString(int architecture);

// kArchitectureX86 for an i386 image, kArchitectureX64 for any other
// machine, kArchitectureInvalid for anything that is not a whole PE header.
Architecture GetExecutableArchitecture(const base::FilePath& path);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_ARCHITECTURE_H_
