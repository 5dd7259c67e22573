#include "desktop/windows/installer/steps/default_browser_reset.h"

#include "gtest/gtest.h"

namespace installer {
namespace {

TEST(DefaultBrowserResetTest, SplitsTheStoredReinstallCommand) {
  const struct {
    const wchar_t* command;
    StoredCommand parts;
  } cases[] = {
      {L"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -reinstall",
       {L"C:\\Program Files\\Internet Explorer\\iexplore.exe", L"-reinstall"}},
      {L"%SystemRoot%\\system32\\shmgrate.exe OCInstallReinstallIE",
       {L"%SystemRoot%\\system32\\shmgrate.exe", L"OCInstallReinstallIE"}},
      {L"\"C:\\ie.exe\"", {L"C:\\ie.exe", L""}},
      {L"C:\\ie.exe", {L"C:\\ie.exe", L""}},
      {L"\"C:\\unclosed", {L"C:\\unclosed", L""}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parts, SplitStoredCommand(c.command)) << c.command;
}

}  // namespace
}  // namespace installer
