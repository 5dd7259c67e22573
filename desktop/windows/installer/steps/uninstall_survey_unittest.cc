#include "desktop/windows/installer/steps/uninstall_survey.h"

#include <windows.h>

#include <shellapi.h>

#include "base/strings/utf_string_conversions.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

TEST(UninstallSurveyTest, AddressCarriesVersionUserAndWelcomeQuery) {
  const struct {
    const wchar_t* welcome;
    const char* address;
  } cases[] = {
      {L"https://welcome.example/", "https://survey.example/u?version=1.2&uuid=id"},
      {L"https://welcome.example/?from=box",
       "https://survey.example/u?version=1.2&uuid=id&from=box"},
      {L"https://welcome.example/?a?b", "https://survey.example/u?version=1.2&uuid=id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address, MakeSurveyAddress("https://survey.example/u", "1.2", "id", c.welcome))
        << c.welcome;
  }
  EXPECT_EQ("s?version=1.2&uuid=", MakeSurveyAddress("s", "1.2", "", L""));
}

// The address holds text from outside; the browser gets it as one argument.
TEST(UninstallSurveyTest, AddressStaysOneArgument) {
  const std::string address = "https://survey.example/?q=a b\" --flag \"c\\";
  const std::wstring command_line =
      MakeSurveyCommandLine(base::FilePath(L"C:\\Program Files"), address, true);
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(command_line.c_str(), &count);
  ASSERT_EQ(3, count) << base::WideToUTF8(command_line);
  EXPECT_STREQ(L"C:\\Program Files\\Internet Explorer\\iexplore.exe", arguments[0]);
  EXPECT_STREQ(L"-private", arguments[1]);
  EXPECT_STREQ(L"https://survey.example/?q=a b\" --flag \"c\\", arguments[2]);
  ::LocalFree(arguments);

  EXPECT_EQ(L"\"C:\\PF\\Internet Explorer\\iexplore.exe\" https://s.example/?v=1",
            MakeSurveyCommandLine(base::FilePath(L"C:\\PF"), "https://s.example/?v=1", false));
}

}  // namespace
}  // namespace installer
