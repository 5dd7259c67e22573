#include "desktop/windows/installer/steps/profile_removal.h"

#include <windows.h>

#include <shlobj.h>
#include <userenv.h>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "desktop/windows/installer/service/service_utils.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

base::FilePath PathOf(int key) {
  base::FilePath path;
  EXPECT_TRUE(base::PathService::Get(key, &path)) << key;
  return path;
}

TEST(ProfileRemovalTest, FoldersThatAreNeverRemoved) {
  wchar_t homes[MAX_PATH];
  DWORD size = MAX_PATH;
  ASSERT_TRUE(::GetProfilesDirectoryW(homes, &size));
  base::FilePath documents;
  ASSERT_TRUE(GetKnownFolderPath(FOLDERID_Documents, CSIDL_PERSONAL, &documents, false));
  const base::FilePath windows = PathOf(base::DIR_WINDOWS);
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
  for (const base::FilePath& folder : refused)
    EXPECT_FALSE(IsRemovableProfileFolder(folder)) << folder.AsUTF8Unsafe();

  const base::FilePath allowed[] = {
      PathOf(base::DIR_LOCAL_APP_DATA).Append(L"Tarna\\User Data"),
      PathOf(base::DIR_APP_DATA).Append(L"Tarna"),
      base::FilePath(L"D:\\Profiles\\someone"),
  };
  for (const base::FilePath& folder : allowed)
    EXPECT_TRUE(IsRemovableProfileFolder(folder)) << folder.AsUTF8Unsafe();
}

TEST(ProfileRemovalTest, RemovesAProfileWithEverythingInIt) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath profile = temp.GetPath().Append(L"User Data");
  ASSERT_TRUE(base::CreateDirectory(profile.Append(L"Default")));
  ASSERT_TRUE(base::WriteFile(profile.Append(L"Default\\Preferences"), "{}"));
  EXPECT_TRUE(RemoveProfileFolder(profile));
  EXPECT_FALSE(base::PathExists(profile));
  EXPECT_TRUE(base::PathExists(temp.GetPath()));
}

}  // namespace
}  // namespace installer
