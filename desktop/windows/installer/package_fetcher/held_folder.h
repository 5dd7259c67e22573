// A folder that a running installer is using, such as an unpack folder. The
// installer keeps a handle open on it for as long as it needs the folder, so
// that a later installer can tell it from the folder of one that was killed
// and left its package behind: that one it removes. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_HELD_FOLDER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_HELD_FOLDER_H_

#include <initializer_list>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace installer {

class HeldFolder {
 public:
  HeldFolder() = default;
  // Holds |folder|, which this run has just made. The hold shares every
  // access, so it hinders neither this installer's own processes nor the
  // folder's deletion; it only keeps other installers from taking the
  // folder for abandoned.
  explicit HeldFolder(base::FilePath folder);
  HeldFolder(HeldFolder&&) = default;
  HeldFolder& operator=(HeldFolder&&) = default;
  ~HeldFolder() = default;

  const base::FilePath& path() const { return path_; }
  bool empty() const { return path_.empty(); }

  // Lets go of the folder and deletes it with its contents.
  bool Delete();

 private:
  base::FilePath path_;
  base::win::ScopedFileHandle hold_;
};

// How a folder that another process made is held by one that works from it.
enum class FolderHold {
  // Nobody can remove it, nor rename it and put another in its place; what
  // lies in it may still change.
  kInPlace,
  // Only the clean-up below leaves it alone: it may be removed (it goes once
  // the last hold is closed) or renamed.
  kAgainstCleanUp,
};

// Holds |folder| as |hold| says while the handle is open. Invalid when the
// folder cannot be opened so, or is a link to another.
base::win::ScopedFileHandle HoldFolder(const base::FilePath& folder, FolderHold hold);

// Deletes every folder of |base_folder| whose name starts with one of
// |prefixes| and that no running installer holds. A folder that cannot be
// opened exclusively is in use and stays.
void RemoveAbandonedFolders(const base::FilePath& base_folder,
                            std::initializer_list<const wchar_t*> prefixes);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_HELD_FOLDER_H_
