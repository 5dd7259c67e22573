/*
 * Runs the naming rule and the list writer against a real temporary directory, since both depend
 * on what is on disk. One test plants two files and passes a table of names to
 * GetComponentDestination; the other calls AppendToFilesList twice and compares the exact bytes.
 */
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/service/installation_file_names.h"

namespace installer {
namespace {

TEST(UnpackFolderTest, ComponentNamesStayBesideThePackageWithoutReplacingIt) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath folder = dir.GetPath();
  // The package has to exist for the short-name lookup at the end of the test; its content plays
  // no part, because only names and existence are examined.
  ASSERT_TRUE(base::WriteFile(folder.Append(kPackageFileName), "7z"));
  ASSERT_TRUE(base::WriteFile(folder.Append(L"placed.pak"), "pak"));

  // Only the first part of a name is compared with the folder's own names, so sub\ready passes
  // while ready\de.pak is refused. The name placed.pak is refused solely because that file exists.
  struct Case {
    const wchar_t* name;
    bool accepted;
  } cases[] = {
      {L"localization/de.pak", true},
      {L"tarna_200_percent.pak", true},
      {L"sub\\ready", true},
      {L"..\\outside.pak", false},
      {L"C:\\Windows\\evil.dll", false},
      {L"a\r\nb.pak", false},
      {L"a\nb.pak", false},
      {L"tarna_package", false},
      {L"TARNA_PACKAGE", false},
      {L"ready.", false},
      {L"files_list ", false},
      {L"server_tracking_data", false},
      {L"setup.exe", false},
      {L"additional_file.tmp", false},
      {L"ready\\de.pak", false},
      {L"Files_List./de.pak", false},
      {L"placed.pak", false},
      // What Windows reads when it starts the installer copy beside them.
      {L"setup.exe.local", false},
      {L"Setup.exe.manifest", false},
      {L"setup.exe.local\\version.dll", false},
      {L"CLOCK$", false},
      {L"sub\\nul.pak", false},
  };
  for (const Case& c : cases) {
    base::FilePath destination;
    EXPECT_EQ(c.accepted, GetComponentDestination(folder, c.name, &destination))
        << testing::PrintToString(std::wstring(c.name));
    // The destination is written only on success, so a refused name leaves nothing to compare.
    if (c.accepted) {
      EXPECT_EQ(folder.Append(c.name).value(), destination.value());
    }
  }
  // The package's short name, which the file system offers beside the long
  // one where it keeps short names.
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(folder.Append(kPackageFileName).value().c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  ::FindClose(find);
  base::FilePath destination;
  // The alternate name is empty where the volume keeps no short names; the check is then skipped.
  if (data.cAlternateFileName[0]) {
    EXPECT_FALSE(GetComponentDestination(folder, data.cAlternateFileName, &destination));
  }
}

TEST(UnpackFolderTest, FilesListGainsALinePerPlacedFile) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath list = dir.GetPath().Append(kFilesListFileName);
  // The first call creates the file and the second appends, so this line end remains as an empty
  // first line.
  ASSERT_TRUE(AppendToFilesList(dir.GetPath(), {}));
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(list, &text));
  EXPECT_EQ("\r\n", text);

  ASSERT_TRUE(AppendToFilesList(dir.GetPath(), {"a.pak", "localization/de.pak"}));
  ASSERT_TRUE(base::ReadFileToString(list, &text));
  EXPECT_EQ("\r\na.pak\r\nlocalization/de.pak\r\n", text);
}

}  // namespace
}  // namespace installer
