#include "desktop/windows/installer/utils/installer_utils.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/product_names.h"

namespace installer {
namespace {

TEST(InstallerUtilsTest, IsExecutableInsidePackage) {
  struct {
    bool has_browser;
    bool has_files_list;
    const wchar_t* exe_name;
    bool uninstall;
    bool inside;
  } const kCases[] = {
      {true, true, L"setup.exe", false, true},
      {true, true, L"Setup.exe", false, false},
      {true, true, L"setup.EXE", false, false},
      {false, true, L"setup.exe", false, false},
      {true, false, L"setup.exe", false, false},
      {true, false, L"tarna_uninstaller.exe", true, true},
      {false, true, L"setup.exe", true, false},
  };
  // The test executable carries the sample branding, as a host does.
  ASSERT_EQ("tarna.exe", GetBrowserExeName());
  for (const auto& c : kCases) {
    base::ScopedTempDir folder;
    ASSERT_TRUE(folder.CreateUniqueTempDir());
    const base::FilePath exe = folder.GetPath().Append(c.exe_name);
    ASSERT_TRUE(base::WriteFile(exe, "MZ"));
    if (c.has_browser) {
      ASSERT_TRUE(base::WriteFile(folder.GetPath().AppendASCII("tarna.exe"), "MZ"));
    }
    if (c.has_files_list) {
      ASSERT_TRUE(base::WriteFile(folder.GetPath().Append(L"files_list"), ""));
    }
    EXPECT_EQ(c.inside, IsExecutableInsidePackage(exe, c.uninstall))
        << c.exe_name << " browser " << c.has_browser << " list " << c.has_files_list
        << " uninstall " << c.uninstall;
  }
}

TEST(InstallerUtilsTest, FoldersDoNotPassForFiles) {
  base::ScopedTempDir folder;
  ASSERT_TRUE(folder.CreateUniqueTempDir());
  ASSERT_TRUE(base::CreateDirectory(folder.GetPath().AppendASCII("tarna.exe")));
  ASSERT_TRUE(base::CreateDirectory(folder.GetPath().Append(L"files_list")));
  EXPECT_FALSE(IsExecutableInsidePackage(folder.GetPath().Append(L"setup.exe"), false));
  EXPECT_FALSE(IsExecutableInsidePackage(folder.GetPath().Append(L"setup.exe"), true));
}

// The test executable lies beside no browser.
TEST(InstallerUtilsTest, TestProcessIsNotInsidePackage) {
  EXPECT_FALSE(GetInstallerUtils()->IsRunningInsidePackage());
}

TEST(InstallerUtilsTest, FilesListLinesGoInFrontOfWhatTheListHeld) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
  } const kCases[] = {
      {"a\r\n\r\nb \r\n", {"a", "b ", "old"}},
      {"last line without break", {"last line without break", "old"}},
      {"\r\n\n\r", {"old"}},
      {"", {"old"}},
  };
  for (const Case& c : kCases) {
    base::ScopedTempDir folder;
    ASSERT_TRUE(folder.CreateUniqueTempDir());
    const base::FilePath list = folder.GetPath().Append(L"files_list");
    ASSERT_TRUE(base::WriteFile(list, c.text));
    std::vector<std::string> entries = {"old"};
    EXPECT_TRUE(GetInstallerUtils()->ReadFilesList(list, &entries));
    EXPECT_EQ(entries, c.entries) << c.text;
  }
}

TEST(InstallerUtilsTest, UnreadableFilesListIsRecorded) {
  InstallerError::CreateForCurrentThread();
  base::ScopedTempDir folder;
  ASSERT_TRUE(folder.CreateUniqueTempDir());
  std::vector<std::string> entries;
  EXPECT_FALSE(GetInstallerUtils()->ReadFilesList(folder.GetPath().Append(L"missing"), &entries));
  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultFailed, error.code);
  EXPECT_EQ("Cannot read files list to string", error.message);
  InstallerError::DestroyForCurrentThread();
}

}  // namespace
}  // namespace installer
