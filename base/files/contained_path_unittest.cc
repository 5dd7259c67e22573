#include "base/files/contained_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

TEST(ContainedPathTest, AcceptsNamesBelowTheFolder) {
  for (std::wstring_view name :
       {L"a", L"a.txt", L"sub\\a.txt", L"sub/deeper/a.txt", L".hidden", L"a..b", L"...a",
        L"console.txt", L"com0", L"nulx", L"\u00e9t\u00e9\\fichier"}) {
    EXPECT_TRUE(IsContainedRelativePath(name)) << WideToUTF8(name);
  }
}

TEST(ContainedPathTest, RefusesNamesThatLeaveOrNameTheFolder) {
  for (std::wstring_view name : {L"..",
                                 L"..\\x",
                                 L"../x",
                                 L"sub\\..\\..\\x",
                                 L"sub/..",
                                 L".",
                                 L".\\x",
                                 L"...",
                                 L".. \\x",
                                 L"C:\\x",
                                 L"C:x",
                                 L"C:",
                                 L"\\x",
                                 L"/x",
                                 L"\\\\server\\share\\x",
                                 L"\\\\?\\C:\\x",
                                 L"a:stream",
                                 L"sub\\a.txt:$DATA",
                                 L"sub\\",
                                 L"sub\\\\a",
                                 L"CON",
                                 L"sub\\nul.txt",
                                 L"Com1",
                                 L"lpt9.log",
                                 L"aux .txt",
                                 L"COM\u00b9",
                                 L"sub\\lpt\u00b3.log",
                                 L"a.",
                                 L"sub \\a",
                                 L"sub\\a.txt.",
                                 L"a?b",
                                 L"a*",
                                 L"a|b",
                                 L"tab\there"}) {
    EXPECT_FALSE(IsContainedRelativePath(name)) << WideToUTF8(name);
  }
  EXPECT_FALSE(IsContainedRelativePath(std::wstring(L"a\0b", 3)));
}

TEST(ContainedPathTest, EmptyNameOnlyWhenAllowed) {
  EXPECT_FALSE(IsContainedRelativePath(L""));
  EXPECT_TRUE(IsContainedRelativePath(L"", EmptyRelativePath::kAllow));
  EXPECT_FALSE(IsContainedRelativePath(L".", EmptyRelativePath::kAllow));
}

}  // namespace
}  // namespace base
