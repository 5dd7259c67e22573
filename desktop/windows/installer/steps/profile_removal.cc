#include "desktop/windows/installer/steps/profile_removal.h"

#include <windows.h>

#include <shlobj.h>
#include <userenv.h>

#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "desktop/windows/installer/service/service_utils.h"

namespace installer {
namespace {

constexpr int kProtectedPathKeys[] = {
    base::DIR_WINDOWS,           base::DIR_SYSTEM,
    base::DIR_PROGRAM_FILES,     base::DIR_PROGRAM_FILESX86,
    base::DIR_PROGRAM_FILES6432, base::DIR_HOME,
    base::DIR_APP_DATA,          base::DIR_LOCAL_APP_DATA,
    base::DIR_COMMON_APP_DATA,   base::DIR_USER_DESKTOP,
    base::DIR_COMMON_DESKTOP,    base::DIR_TEMP,
};

struct KnownFolder {
  const KNOWNFOLDERID* id;
  int csidl;
};
constexpr KnownFolder kProtectedKnownFolders[] = {
    {&FOLDERID_Documents, CSIDL_PERSONAL},
    {&FOLDERID_PublicDocuments, CSIDL_COMMON_DOCUMENTS},
    {&FOLDERID_UserProfiles, -1},
};

bool SameFolder(const base::FilePath& a, const base::FilePath& b) {
  return base::FilePath::CompareEqualIgnoreCase(a.StripTrailingSeparators().value(),
                                                b.StripTrailingSeparators().value());
}

base::FilePath HomesFolder() {
  wchar_t buffer[MAX_PATH];
  DWORD size = MAX_PATH;
  return ::GetProfilesDirectoryW(buffer, &size) ? base::FilePath(buffer) : base::FilePath();
}

std::vector<base::FilePath> ProtectedFolders() {
  std::vector<base::FilePath> folders;
  for (int key : kProtectedPathKeys) {
    base::FilePath folder;
    if (base::PathService::Get(key, &folder)) folders.push_back(folder);
  }
  for (const KnownFolder& known : kProtectedKnownFolders) {
    base::FilePath folder;
    if (GetKnownFolderPath(*known.id, known.csidl, &folder, false)) folders.push_back(folder);
  }
  const base::FilePath homes = HomesFolder();
  if (!homes.empty()) folders.push_back(homes);
  // Both as named and as they really are: a desktop may be a link elsewhere.
  const size_t named = folders.size();
  for (size_t i = 0; i < named; ++i) {
    base::FilePath real;
    if (base::NormalizeFilePath(folders[i], &real)) folders.push_back(real);
  }
  return folders;
}

}  // namespace

bool IsRemovableProfileFolder(const base::FilePath& folder) {
  if (!folder.IsAbsolute()) {
    LOG(WARNING) << "Not removing a profile folder that is not absolute: " << folder;
    return false;
  }
  // "..", links and junctions could make a harmless-looking name reach a
  // folder below.
  base::FilePath real = base::MakeAbsoluteFilePath(folder);
  base::FilePath resolved;
  if (base::NormalizeFilePath(real, &resolved)) real = resolved;
  if (real.empty() || real.DirName() == real || SameFolder(real.DirName(), real)) {
    LOG(WARNING) << "Not removing the volume root " << folder << " as a profile folder";
    return false;
  }
  const base::FilePath homes = HomesFolder();
  if (!homes.empty() && SameFolder(real.DirName(), homes)) {
    LOG(WARNING) << "Not removing " << folder << " as a profile folder: it is a user's home";
    return false;
  }
  for (const base::FilePath& kept : ProtectedFolders()) {
    if (SameFolder(real, kept) || IsParentFolderIgnoringCase(real, kept)) {
      LOG(WARNING) << "Not removing " << folder << " as a profile folder: it is or holds " << kept;
      return false;
    }
  }
  return true;
}

bool RemoveProfileFolder(const base::FilePath& folder) {
  return IsRemovableProfileFolder(folder) && base::DeletePathRecursively(folder);
}

}  // namespace installer
