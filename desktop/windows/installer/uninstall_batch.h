// Starting the batch file that an uninstallation leaves in the installation
// folder to remove what was still in use. The uninstallation starts it
// itself, unless an elevated helper holds a folder grant for it: then the
// helper starts it once the grant is gone. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UNINSTALL_BATCH_H_
#define DESKTOP_WINDOWS_INSTALLER_UNINSTALL_BATCH_H_

#include "base/files/file_path.h"

namespace installer {

// Starts the folder's batch file hidden, when there is one, and does not
// wait for it.
void RunUninstallBatch(const base::FilePath& installation_folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UNINSTALL_BATCH_H_
