#include "desktop/windows/installer/package_fetcher/download_signature.h"

#include "gtest/gtest.h"

namespace installer {
namespace {

// A name that Windows would run or load, or that steers what a program
// loads, stays one however it is spelt.
TEST(DownloadSignatureTest, ProgramNames) {
  struct Case {
    const wchar_t* name;
    bool program;
  };
  const Case cases[] = {
      {L"version.dll", true},
      {L"VERSION.DLL", true},
      {L"version.dll.", true},
      {L"version.dll . ", true},
      {L"sub\\helper.exe", true},
      {L"tarna.exe.manifest", true},
      {L"tarna.exe.local", true},
      {L"run.cmd", true},
      {L"partner_start_page.html", false},
      {L"notes.txt", false},
      {L"dll", false},
      {L"localization\\de.pak", false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.program, IsProgramFileName(base::FilePath(test.name))) << test.name;
}

}  // namespace
}  // namespace installer
