// Taskbar pins of the browser: pinning a shortcut, unpinning one, and finding
// the pins that belong to an installation. An interface, so that the steps
// and the folder details that own one can be given another; an
// implementation holds no state and may be used from any one thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TASKBAND_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TASKBAND_UTILS_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

class TaskbandUtils {
 public:
  virtual ~TaskbandUtils() = default;

  // |helper_folder| holds the taskbar helper programs of the package.
  virtual bool PinToTaskbar(const base::FilePath& helper_folder, const base::FilePath& shortcut,
                            int mode) = 0;
  virtual bool UnpinFromTaskbar(const base::FilePath& shortcut) = 0;
  // The pinned shortcuts that start |target| (or the file |target_information|
  // names) with the application id |app_id|.
  virtual bool FindPinnedShortcuts(const base::FilePath& target, const std::wstring& app_id,
                                   const BY_HANDLE_FILE_INFORMATION* target_information,
                                   std::vector<base::FilePath>* shortcuts) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TASKBAND_UTILS_H_
