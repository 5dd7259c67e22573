#include "base/win/windows_error_text.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include "base/strings/string_util.h"

namespace base::win {
namespace {

TEST(WindowsErrorTextTest, GetWindowsErrorTextIsOneLineWithTheCode) {
  const std::string text = GetWindowsErrorText(ERROR_ACCESS_DENIED);
  ASSERT_GT(text.size(), 6u);
  EXPECT_EQ(" (0x5)", text.substr(text.size() - 6));
  EXPECT_EQ(std::string::npos, text.find_first_of("\r\n"));
  EXPECT_NE(' ', text.front());
  EXPECT_EQ(std::string::npos, text.find("  "));

  // A code without a text names the error of the lookup, then the code.
  const std::string unknown = GetWindowsErrorText(0x2345678);
  EXPECT_TRUE(base::StartsWith(unknown, "Error (0x")) << unknown;
  EXPECT_NE(std::string::npos, unknown.find(") while retrieving error. (0x2345678)")) << unknown;
}

// The texts of WinINet's errors are its own; the system's table lacks them.
TEST(WindowsErrorTextTest, AnInternetErrorHasItsLibrarysText) {
  HMODULE wininet = ::LoadLibraryExW(L"wininet.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_TRUE(wininet);
  const std::string text = GetWindowsErrorText(ERROR_INTERNET_TIMEOUT);
  EXPECT_EQ(std::string::npos, text.find("while retrieving error")) << text;
  EXPECT_TRUE(text.ends_with(" (0x2EE2)")) << text;
  ::FreeLibrary(wininet);
}

}  // namespace
}  // namespace base::win
