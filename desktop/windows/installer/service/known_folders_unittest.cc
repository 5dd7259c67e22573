#include "desktop/windows/installer/service/known_folders.h"

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace installer {
namespace {

TEST(KnownFoldersTest, GetKnownFolderPath) {
  base::FilePath folder;
  ASSERT_TRUE(GetKnownFolderPath(FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA, &folder, false));
  EXPECT_TRUE(folder.IsAbsolute());
}

}  // namespace
}  // namespace installer
