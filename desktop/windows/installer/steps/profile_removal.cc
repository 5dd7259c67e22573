/*
 * Deletes a browser profile and its cache once the paths have passed two separate tests.
 * RemoveProfileFolders first has IsBrowserProfileFolder look at what the profile folder holds,
 * then has IsProtectedFolder compare its path with folders that must stay. That list is gathered
 * anew at each call from PathService, the shell's known folders and the folder of the users'
 * homes. Both tests work on the path that RealFolder resolves, not on the text they were given.
 * The cache gets only the second test.
 */
#include "desktop/windows/installer/steps/profile_removal.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <userenv.h>

#include <array>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/win/com_ptr.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/known_folders.h"
#include "desktop/windows/installer/service/win32_path.h"

namespace installer {
namespace {

// A key that PathService cannot resolve is skipped by ProtectedFolders, so the table may name
// folders that one machine lacks.
constexpr int kProtectedPathKeys[] = {
    base::DIR_WINDOWS,           base::DIR_SYSTEM,
    base::DIR_PROGRAM_FILES,     base::DIR_PROGRAM_FILESX86,
    base::DIR_PROGRAM_FILES6432, base::DIR_HOME,
    base::DIR_APP_DATA,          base::DIR_LOCAL_APP_DATA,
    base::DIR_COMMON_APP_DATA,   base::DIR_USER_DESKTOP,
    base::DIR_COMMON_DESKTOP,    base::DIR_TEMP,
};

// Files the browser writes into every profile folder it makes.
constexpr std::array<const wchar_t*, 2> kProfileMarkers = {kLocalStateFileName,
                                                           kPreferencesFileName};

bool SameFolder(const base::FilePath& a, const base::FilePath& b) {
  return base::FilePath::CompareEqualIgnoreCase(a.StripTrailingSeparators().value(),
                                                b.StripTrailingSeparators().value());
}

// Empty when the system call fails; both callers test for that before they use the result.
base::FilePath HomesFolder() {
  wchar_t buffer[MAX_PATH];
  DWORD size = MAX_PATH;
  return ::GetProfilesDirectoryW(buffer, &size) ? base::FilePath(buffer) : base::FilePath();
}

// Every folder the system knows by name, for this user and for the machine
// (Pictures, the Start menus and their Startup folders, Saved Games, ...).
// Folders that do not exist on this machine are listed too: one may be made
// later.
void AddKnownFolders(std::vector<base::FilePath>* folders) {
  base::win::ComPtr<IKnownFolderManager> manager;
  HRESULT hr = ::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&manager));
  base::win::ScopedGeneric<base::win::CoTaskMemTraits<KNOWNFOLDERID*>> ids;
  UINT count = 0;
  if (SUCCEEDED(hr)) hr = manager->GetFolderIds(ids.Receive(), &count);
  if (FAILED(hr)) {
    PLOG_WITH_ERROR(WARNING, hr) << "Cannot list the known folders";
    return;
  }
  for (UINT i = 0; i < count; ++i) {
    base::win::ScopedCoTaskMemString path;
    // An id without a file-system path, such as that of a virtual folder, fails here and is
    // skipped without ending the loop.
    if (SUCCEEDED(base::win::SHGetKnownFolderPath(ids.get()[i], KF_FLAG_DONT_VERIFY, nullptr,
                                                  path.Receive())) &&
        path.get() && path.get()[0] != L'\0') {
      folders->push_back(base::FilePath(path.get()));
    }
  }
}

std::vector<base::FilePath> ProtectedFolders() {
  std::vector<base::FilePath> folders;
  for (int key : kProtectedPathKeys) {
    base::FilePath folder;
    if (base::PathService::Get(key, &folder)) folders.push_back(folder);
  }
  base::FilePath documents;
  if (GetKnownFolderPath(FOLDERID_Documents, CSIDL_PERSONAL, &documents, false))
    folders.push_back(documents);
  AddKnownFolders(&folders);
  const base::FilePath homes = HomesFolder();
  if (!homes.empty()) folders.push_back(homes);
  // Both as named and as they really are: a desktop may be a link elsewhere.
  const size_t named = folders.size();
  // The bound is fixed before the loop because each pass may append: with folders.size() as the
  // bound, the resolved paths would be resolved and appended again without end. An index stays
  // valid when push_back reallocates, an iterator would not.
  for (size_t i = 0; i < named; ++i) {
    base::FilePath real;
    if (base::NormalizeFilePath(folders[i], &real)) folders.push_back(real);
  }
  return folders;
}

// The folder as it really is: "..", links and junctions could make a
// harmless-looking name reach a folder below.
base::FilePath RealFolder(const base::FilePath& folder) {
  base::FilePath real = base::MakeAbsoluteFilePath(folder);
  base::FilePath resolved;
  // Resolving needs a path that exists. For a folder that is missing, the absolute form from the
  // line before stays the answer.
  if (base::NormalizeFilePath(real, &resolved)) real = resolved;
  return real;
}

bool HoldsProfileMarker(const base::FilePath& folder) {
  for (const wchar_t* marker : kProfileMarkers) {
    const base::FilePath file = folder.Append(marker);
    // One marker is enough, but it must be a file: a directory called Preferences proves nothing.
    if (base::PathExists(file) && !base::DirectoryExists(file)) return true;
  }
  return false;
}

bool RemoveUnlessProtected(const base::FilePath& folder) {
  return !IsProtectedFolder(folder) && base::DeletePathRecursively(folder);
}

}  // namespace

bool IsProtectedFolder(const base::FilePath& folder) {
  // Tested on the path as given, because RealFolder would turn a relative path into an absolute
  // one under the current directory.
  if (!folder.IsAbsolute()) {
    LOG(WARNING) << "Not removing a profile folder that is not absolute: " << folder;
    return true;
  }
  const base::FilePath real = RealFolder(folder);
  // The parent of a root is the root itself, which is how "C:\" is recognised. An empty path means
  // that no absolute form was found, and is refused as well.
  if (real.empty() || real.DirName() == real || SameFolder(real.DirName(), real)) {
    LOG(WARNING) << "Not removing the volume root " << folder << " as a profile folder";
    return true;
  }
  const base::FilePath homes = HomesFolder();
  // Catches each direct child of the homes folder, listed or not: with homes in C:\Users,
  // C:\Users\bob is refused while C:\Users\bob\Data passes this test.
  if (!homes.empty() && SameFolder(real.DirName(), homes)) {
    LOG(WARNING) << "Not removing " << folder << " as a profile folder: it is a user's home";
    return true;
  }
  for (const base::FilePath& kept : ProtectedFolders()) {
    // The test runs one way. A folder above a kept one is refused, since deleting it would take
    // the kept one too; a folder inside a kept one, such as a profile under the local application
    // data, is let through.
    if (SameFolder(real, kept) || IsParentFolderIgnoringCase(real, kept)) {
      LOG(WARNING) << "Not removing " << folder << " as a profile folder: it is or holds " << kept;
      return true;
    }
  }
  return false;
}

bool IsBrowserProfileFolder(const base::FilePath& folder) {
  const base::FilePath real = RealFolder(folder);
  if (HoldsProfileMarker(real)) return true;
  // The parent of every user's profile, where the profile path ends in the
  // user's name: it may hold those profiles and nothing else.
  base::FileEnumerator entries(real, false,
                               base::FileEnumerator::FILES | base::FileEnumerator::DIRECTORIES);
  // Stays false for an empty or missing folder, which therefore does not count as a profile.
  bool any = false;
  for (base::FilePath entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
    // One stray file, link or unmarked folder refuses the whole parent. Only direct children are
    // looked at, so profiles nested deeper do not count.
    if (!entries.GetInfo().IsDirectory() || entries.GetInfo().IsReparsePoint() ||
        !HoldsProfileMarker(entry))
      return false;
    any = true;
  }
  return any;
}

bool RemoveProfileFolders(const base::FilePath& profile, const base::FilePath& cache) {
  if (!IsBrowserProfileFolder(profile)) {
    LOG(WARNING) << "Not removing " << profile << ": it is not a profile of the browser";
    return false;
  }
  if (!RemoveUnlessProtected(profile)) return false;
  // A cache that is the profile folder went with it. A cache that stays does not change the
  // result, which speaks of the profile alone.
  if (!cache.empty() && !SameFolder(cache, profile)) RemoveUnlessProtected(cache);
  return true;
}

}  // namespace installer
