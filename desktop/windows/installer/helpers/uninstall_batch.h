// Starting the batch file that an uninstallation leaves in the installation
// folder to remove what was still in use. The uninstallation starts it
// itself, unless an elevated helper holds a folder grant for it: then the
// helper starts it once the grant is gone. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_HELPERS_UNINSTALL_BATCH_H_
#define DESKTOP_WINDOWS_INSTALLER_HELPERS_UNINSTALL_BATCH_H_

#include "base/files/file_path.h"

namespace installer {

// Runs the cleanup that the folder's batch file asks for, when there is one,
// and does not wait for it. The caller runs with more rights than the user,
// who could write the file while the grant lasted: so the file is held and
// read, taken only when it is exactly a cleanup batch whose every file and
// folder lies inside |installation_folder| (and not behind a link), and
// rebuilt into a file that only administrators can write, which is what
// runs. That batch also removes the folder's own file.
void RunUninstallBatch(const base::FilePath& installation_folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_HELPERS_UNINSTALL_BATCH_H_
