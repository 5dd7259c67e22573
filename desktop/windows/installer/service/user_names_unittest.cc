#include "desktop/windows/installer/service/user_names.h"

#include <gtest/gtest.h>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace installer {
namespace {

TEST(UserNamesTest, GetCurrentUserName) {
  std::wstring name;
  ASSERT_TRUE(GetCurrentUserName(&name));
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(std::wstring::npos, name.find(L'\0'));
  std::wstring sam_name;
  ASSERT_TRUE(GetSamCompatibleUserName(&sam_name));
  EXPECT_TRUE(base::EndsWith(sam_name, L"\\" + name)) << base::WideToUTF8(sam_name);
}

}  // namespace
}  // namespace installer
