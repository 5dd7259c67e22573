// Pinning the browser's shortcuts to the taskbar, unpinning them, and finding
// the pins that belong to an installation. An interface, so that the steps
// and folder details that use it can be tested without touching the user's
// taskbar. Used on the engine's thread, which must have initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

enum class PinMode {
  kAlways = 0,
  // At most once in 182 days: the first call only starts the period.
  kTwiceAYear = 2,
};

class TaskbandUtils {
 public:
  virtual ~TaskbandUtils() = default;

  // |helper_folder| holds the taskbar helper programs that pin on Windows
  // releases without a pin verb. True when the shortcut was pinned.
  virtual bool PinToTaskbar(const base::FilePath& helper_folder, const base::FilePath& shortcut,
                            PinMode mode) = 0;
  virtual bool UnpinFromTaskbar(const base::FilePath& shortcut) = 0;
  // Adds to |shortcuts| the user's taskbar pins that start |target| (by path
  // or, with |target_information|, by being the same file) and carry an
  // application id ending in "." and |app_id|.
  virtual void FindPinnedShortcuts(const base::FilePath& target, const std::wstring& app_id,
                                   const BY_HANDLE_FILE_INFORMATION* target_information,
                                   std::vector<base::FilePath>* shortcuts) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_H_
