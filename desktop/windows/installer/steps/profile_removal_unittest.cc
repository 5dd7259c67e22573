/*
 * Checks which folders the profile removal refuses and which it deletes. The first test only asks
 * IsProtectedFolder about real folders of the machine and deletes nothing. The second builds small
 * folder trees in a temporary directory and runs RemoveProfileFolders on them.
 */
#include "desktop/windows/installer/steps/profile_removal.h"

#include <windows.h>

#include <shlobj.h>
#include <userenv.h>

#include <string_view>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/service/known_folders.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// A key that does not resolve fails the test by its number, and the empty path is returned so that
// the remaining folders are still checked.
base::FilePath PathOf(int key) {
  base::FilePath path;
  EXPECT_TRUE(base::PathService::Get(key, &path)) << key;
  return path;
}

TEST(ProfileRemovalTest, FoldersThatAreNeverRemoved) {
  // The known folders are listed through COM, as on the steps' thread.
  base::win::ScopedCOMInitializer com;
  wchar_t homes[MAX_PATH];
  DWORD size = MAX_PATH;
  ASSERT_TRUE(::GetProfilesDirectoryW(homes, &size));
  base::FilePath documents;
  ASSERT_TRUE(GetKnownFolderPath(FOLDERID_Documents, CSIDL_PERSONAL, &documents, false));
  const base::FilePath windows = PathOf(base::DIR_WINDOWS);
  // "C:" has no separator and so is not absolute, unlike the root "C:\". The entries with ".." are
  // harmless by name only: System32\.. is the Windows folder, and Tarna\..\.. climbs from Program
  // Files to its parent.
  const base::FilePath refused[] = {
      base::FilePath(L"C:\\"),
      base::FilePath(L"C:"),
      base::FilePath(L"relative\\profile"),
      base::FilePath(homes),
      // Another user's home.
      base::FilePath(homes).Append(L"Someone Else"),
      PathOf(base::DIR_HOME),
      PathOf(base::DIR_APP_DATA),
      PathOf(base::DIR_LOCAL_APP_DATA),
      // Holds the application-data folders.
      PathOf(base::DIR_LOCAL_APP_DATA).DirName(),
      PathOf(base::DIR_USER_DESKTOP),
      PathOf(base::DIR_TEMP),
      documents,
      windows,
      windows.Append(L"System32\\.."),
      PathOf(base::DIR_PROGRAM_FILES),
      PathOf(base::DIR_PROGRAM_FILES).Append(L"Tarna\\..\\.."),
  };
  // Neither folder is among the PathService keys, so these two cases depend on the list obtained
  // through COM. Two levels above the common Start menu lies a folder inside the common
  // application data, which no key protects by itself.
  base::FilePath pictures, start_menu;
  ASSERT_TRUE(GetKnownFolderPath(FOLDERID_Pictures, CSIDL_MYPICTURES, &pictures, false));
  ASSERT_TRUE(
      GetKnownFolderPath(FOLDERID_CommonStartMenu, CSIDL_COMMON_STARTMENU, &start_menu, false));
  const base::FilePath known[] = {
      pictures,
      // Holds every user's Start menu and Startup folder.
      start_menu.DirName().DirName(),
  };
  for (const base::FilePath& folder : refused)
    EXPECT_TRUE(IsProtectedFolder(folder)) << folder.AsUTF8Unsafe();
  for (const base::FilePath& folder : known)
    EXPECT_TRUE(IsProtectedFolder(folder)) << folder.AsUTF8Unsafe();

  // The first two lie inside protected folders without holding one, which must not be enough to
  // refuse them. None of the three has to exist.
  const base::FilePath allowed[] = {
      PathOf(base::DIR_LOCAL_APP_DATA).Append(L"Tarna\\User Data"),
      PathOf(base::DIR_APP_DATA).Append(L"Tarna"),
      base::FilePath(L"D:\\Profiles\\someone"),
  };
  for (const base::FilePath& folder : allowed)
    EXPECT_FALSE(IsProtectedFolder(folder)) << folder.AsUTF8Unsafe();
}

TEST(ProfileRemovalTest, RemovesOnlyWhatTheBrowserMadeAProfile) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  auto make = [&temp](const wchar_t* relative) {
    const base::FilePath path = temp.GetPath().Append(relative);
    EXPECT_TRUE(base::CreateDirectory(path.DirName()));
    EXPECT_TRUE(base::WriteFile(path, "{}"));
  };
  make(L"User Data\\Local State");
  make(L"User Data\\Default\\Preferences");
  // Holds no profile marker, yet is expected to go below: the cache is not tested for being a
  // profile.
  make(L"Cache\\data_0");
  make(L"Every user\\alice\\Preferences");
  make(L"Every user\\bob\\Local State");
  make(L"Photos\\holiday.jpg");
  make(L"Mixed\\alice\\Preferences");
  make(L"Mixed\\notes.txt");

  EXPECT_TRUE(IsBrowserProfileFolder(temp.GetPath().Append(L"Every user")));
  // Photos has no marker, Mixed has one good profile beside a loose file, and Missing has no
  // entries at all, so each is refused at a different point.
  for (const wchar_t* kept : {L"Photos", L"Mixed", L"Missing"}) {
    const base::FilePath folder = temp.GetPath().Append(kept);
    EXPECT_FALSE(RemoveProfileFolders(folder, {})) << kept;
    // The wstring_view makes this a comparison of text; two wchar_t pointers would be compared by
    // address.
    EXPECT_EQ(base::PathExists(folder), kept != std::wstring_view(L"Missing")) << kept;
  }

  EXPECT_TRUE(
      RemoveProfileFolders(temp.GetPath().Append(L"User Data"), temp.GetPath().Append(L"Cache")));
  EXPECT_FALSE(base::PathExists(temp.GetPath().Append(L"User Data")));
  EXPECT_FALSE(base::PathExists(temp.GetPath().Append(L"Cache")));
  EXPECT_TRUE(base::PathExists(temp.GetPath()));
}

}  // namespace
}  // namespace installer
