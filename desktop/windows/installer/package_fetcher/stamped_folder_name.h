// A folder name made of a prefix and the local time to the second, such as
// tarna_package_20180117093005. Two installers started in the same second
// would pick the same name, so whoever finds its name taken moves on to the
// following second's. A plain value; one thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_STAMPED_FOLDER_NAME_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_STAMPED_FOLDER_NAME_H_

#include <windows.h>

#include <string>

#include "base/files/file_path.h"

namespace installer {

class StampedFolderName {
 public:
  StampedFolderName() = default;
  // Stamped with the local time now.
  StampedFolderName(const base::FilePath& base_folder, std::wstring prefix);
  StampedFolderName(const base::FilePath& base_folder, std::wstring prefix,
                    const SYSTEMTIME& local_time);

  bool empty() const { return prefix_.empty(); }
  // <base folder>\<prefix>_<YYYYMMDDhhmmss>.
  base::FilePath Path() const;
  const base::FilePath& base_folder() const { return base_folder_; }
  // The same name a second later.
  void MoveToNextSecond();
  // Creates the folder <Path()><suffix> (and the base folder when missing),
  // moving the stamp on by a second while that name is taken. A folder found
  // already there belongs to another installer started in the same second,
  // or to an earlier run: sharing it would have this run delete it later.
  // Returns the folder made, or an empty path when none could be made.
  base::FilePath CreateUnique(const std::wstring& suffix);

 private:
  base::FilePath base_folder_;
  std::wstring prefix_;
  SYSTEMTIME time_ = {};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_STAMPED_FOLDER_NAME_H_
