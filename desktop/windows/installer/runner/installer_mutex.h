// The installer mutex of an installation folder: one installation into a
// folder at a time, across every process of every installer. The front end
// takes it before it starts its backend; whoever finds it owned ends with
// "another installer is running".
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_MUTEX_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_MUTEX_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

// One name for the folder however it is spelled (base::PathIdentity).
std::wstring InstallerMutexName(const base::FilePath& install_folder);

// A mutex belongs to a thread: when the front end ends while its backend
// still works on the folder (rolling back, say), the mutex would be
// abandoned to the next installer. So a backend queues for it on a thread of
// its own, which takes it over the moment the front end lets go or ends and
// keeps it until this process ends. Does nothing when no front end made the
// mutex (a backend started on its own).
void QueueForInstallerMutex(const base::FilePath& install_folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_MUTEX_H_
