// The names of the mutexes and events that belong to one folder, so that
// every process of the installer that works on the folder opens the same
// object. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_KERNEL_OBJECT_NAME_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_KERNEL_OBJECT_NAME_H_

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace installer {

// A name for a mutex or event that belongs to one folder, for example
// Global\TarnaInstaller/PackageReady/C:/PROGRAM FILES/TARNA: the folder's one
// text however it is spelled (base::PathIdentity), its backslashes turned
// into slashes, which kernel object names may not hold beyond their
// namespace prefix.
std::wstring MakeKernelObjectName(std::wstring_view base_name, const base::FilePath& path,
                                  bool global);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_KERNEL_OBJECT_NAME_H_
