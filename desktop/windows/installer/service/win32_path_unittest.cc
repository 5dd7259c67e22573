#include "desktop/windows/installer/service/win32_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"

namespace installer {
namespace {

TEST(Win32PathTest, IsValidWin32Path) {
  struct {
    std::wstring path;
    bool is_directory;
    bool valid;
  } const kCases[] = {
      {L"C:", false, true},
      {L"C:\\a", true, true},
      {L"C:/a/b", false, true},
      {L"a\\b", false, true},
      {L"", false, false},
      {L"C:\\a\\con", false, false},
      {L"C:\\a\\Con.txt", false, false},
      {L"C:\\a\\COM4", false, false},
      {L"C:\\a\\lpt1.log", false, false},
      {L"C:\\a\\nul\\b", true, false},
      {L"C:\\a\\COM5", false, true},
      {L"C:\\a\\LPT4", false, true},
      {L"C:\\a\\console", false, true},
      {L"C:\\a\\.con", false, true},
      {L"C:\\a\\b.", false, false},
      {L"C:\\a\\b \\c", false, false},
      {L"C:\\a\\ b", false, false},
      {L"C:\\a\\b:c", false, false},
      {L"C:\\a\\b?", false, false},
      {L"C:\\a\\b\x1f", false, false},
      {L"C:\\a\\b|c", false, false},
      {L"\\\\server", false, false},
      {L"\\\\server\\share", false, false},
      {L"\\\\server\\share\\x", false, true},
      {L"//server/share/x", false, true},
      {L"\\\\\\share\\x", false, false},
      {L"\\\\server\\share\\x*", false, false},
      {L"C:\\" + std::wstring(256, L'a'), false, true},   // 259 characters
      {L"C:\\" + std::wstring(256, L'a'), true, false},   // a folder allows 247
      {L"C:\\" + std::wstring(244, L'a'), true, true},    // 247 characters
      {L"C:\\" + std::wstring(257, L'a'), false, false},  // 260 characters
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.valid, IsValidWin32Path(c.path, c.is_directory))
        << base::WideToASCII(c.path.substr(0, 40)) << " " << c.is_directory;
  }
}

TEST(Win32PathTest, IsParentFolderIgnoringCase) {
  EXPECT_TRUE(IsParentFolderIgnoringCase(base::FilePath(L"C:\\Program Files (x86)"),
                                         base::FilePath(L"c:\\program files (x86)\\Tarna")));
  EXPECT_FALSE(IsParentFolderIgnoringCase(base::FilePath(L"C:\\Program Files (x86)"),
                                          base::FilePath(L"c:\\program files (x86)")));
  EXPECT_FALSE(IsParentFolderIgnoringCase(base::FilePath(L"C:\\Program Files"),
                                          base::FilePath(L"C:\\Program Files (x86)\\Tarna")));
}

}  // namespace
}  // namespace installer
