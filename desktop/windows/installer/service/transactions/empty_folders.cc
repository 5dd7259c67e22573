/*
 * Walks from a folder up through its parents, removing each one while it is empty. The bounded
 * variant first checks that the start lies at or below the bound, and only then starts that walk.
 */
#include "desktop/windows/installer/service/transactions/empty_folders.h"

#include "base/files/file_util.h"

namespace installer {

void RemoveEmptyFolders(const base::FilePath& folder, const base::FilePath& stop) {
  for (base::FilePath current = folder; !current.empty(); current = current.DirName()) {
    if (!stop.empty() && base::FilePath::CompareEqualIgnoreCase(current.value(), stop.value()))
      return;
    // Refused for a folder that holds anything.
    if (!base::DeleteEmptyFolder(current)) return;
    if (current.DirName() == current) return;
  }
}

void RemoveEmptyFoldersUpTo(const base::FilePath& folder, const base::FilePath& top) {
  const base::FilePath bound = top.StripTrailingSeparators();
  if (bound.empty()) return;
  for (base::FilePath current = folder.StripTrailingSeparators();; current = current.DirName()) {
    if (base::FilePath::CompareEqualIgnoreCase(current.value(), bound.value())) {
      // The stop folder itself stays, so the parent of |top| is passed: for C:\a\b the walk may
      // remove b and ends at C:\a.
      RemoveEmptyFolders(folder, bound.DirName());
      return;
    }
    // A root is its own DirName(); reaching it means |top| was not met.
    if (current.DirName() == current) return;
  }
}

}  // namespace installer
