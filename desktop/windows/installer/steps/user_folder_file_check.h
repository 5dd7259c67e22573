// The check that a backend makes itself of a file it installs out of a
// folder the user can write (the front end's unpack folder, an unpacked
// package): the backend may run with more rights than that user, so what it
// installs must match what it can vouch for. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_USER_FOLDER_FILE_CHECK_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_USER_FOLDER_FILE_CHECK_H_

#include <string>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"

namespace installer {

// Why |copy|, installed as |relative_path|, may not stay; empty when it may.
// A resource pack must be the one a full package ships, by the digest this
// program carries; a program or library, by its content or its name, must
// be signed as the package is; anything else is data. The caller holds
// |copy| against changes.
std::string RefuseFileFromUserFolder(const base::FilePath& relative_path,
                                     const base::FilePath& copy);

// The check of a CopyFileOperation that applies the rule above to its copy,
// logging a refusal and keeping its reason in |refusal| (cleared when the
// copy passes), which must outlive the operation.
CopyFileOperation::Check MakeUserFolderFileCheck(const base::FilePath& relative_path,
                                                 std::string* refusal);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_USER_FOLDER_FILE_CHECK_H_
