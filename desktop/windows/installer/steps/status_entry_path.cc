/*
 * Decides whether a path taken from a stored status may be joined to an installation folder, and
 * returns the joined path only when it may. Both resolvers test the text first and then look at
 * the disk, one path component at a time, for reparse points. The base folder itself is not
 * examined for a link; IsPlainFolder() answers that for a folder given whole.
 */
#include "desktop/windows/installer/steps/status_entry_path.h"

#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"

namespace installer {

namespace {

// Whether some folder between |folder| (exclusive) and |path| (inclusive) is
// a reparse point. Folders that do not exist are not links.
bool PassesThroughLink(const base::FilePath& folder, const base::FilePath& relative) {
  base::FilePath current = folder;
  for (const std::wstring& component : relative.GetComponents()) {
    current = current.Append(component);
    base::FileInfo info;
    // Nothing below a missing component can exist either, so the walk ends here. For "1.0\a.pak"
    // it looks at "1.0" first and then at "1.0\a.pak".
    if (!base::GetFileInfo(current, &info)) return false;
    if (info.is_reparse_point) return true;
  }
  return false;
}

}  // namespace

std::optional<base::FilePath> ResolveStatusSubfolder(const base::FilePath& folder,
                                                     const base::FilePath& sub_folder) {
  if (!base::IsContainedRelativePath(sub_folder.value(), base::EmptyRelativePath::kAllow)) {
    LOG(WARNING) << "Ignoring a status whose version folder is outside the installation: "
                 << sub_folder;
    return std::nullopt;
  }
  if (sub_folder.empty()) return folder;
  if (PassesThroughLink(folder, sub_folder)) {
    LOG(WARNING) << "Ignoring a status whose version folder is a link: " << sub_folder;
    return std::nullopt;
  }
  return folder.Append(sub_folder);
}

std::optional<base::FilePath> ResolveStatusFileEntry(const base::FilePath& folder,
                                                     const base::FilePath& entry) {
  if (!base::IsContainedRelativePath(entry.value())) {
    LOG(WARNING) << "Ignoring a status entry outside its folder: " << entry;
    return std::nullopt;
  }
  if (PassesThroughLink(folder, entry)) {
    LOG(WARNING) << "Ignoring a status entry reached through a link: " << entry;
    return std::nullopt;
  }
  return folder.Append(entry);
}

bool IsPlainFolder(const base::FilePath& folder) {
  base::FileInfo info;
  return base::GetFileInfo(folder, &info) && info.is_directory && !info.is_reparse_point;
}

}  // namespace installer
