/*
 * Tests two rules about names that are pure text, so no file is made. Tables of names go through
 * IsContainedRelativePath, one for acceptance and one for refusal, and a third pairs names with
 * programs for SteersLoadingOf. Each failure prints the name concerned, as the loops share one
 * expectation.
 */
#include "base/files/contained_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

// Near misses of the refusals: dots are harmless at the start or inside a component as long as it
// does not end in one, "console" and "nulx" merely begin like devices, and the digits of numbered
// devices start at 1, so "com0" is an ordinary name.
TEST(ContainedPathTest, AcceptsNamesBelowTheFolder) {
  for (std::wstring_view name :
       {L"a", L"a.txt", L"sub\\a.txt", L"sub/deeper/a.txt", L".hidden", L"a..b", L"...a",
        L"console.txt", L"com0", L"nulx", L"\u00e9t\u00e9\\fichier"}) {
    EXPECT_TRUE(IsContainedRelativePath(name)) << WideToUTF8(name);
  }
}

// One bad component is enough, wherever it stands: "sub/.." is refused even though it would not
// climb above the folder. A leading separator, as in "\x" or a server path, shows up as an empty
// first component. "aux .txt" is a device because the stem before the dot loses its trailing blank
// before it is compared.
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
                                 L"CLOCK$",
                                 L"sub\\clock$.txt",
                                 L"conin$",
                                 L"CONOUT$.log",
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
  // The length is given because a string built from the literal alone would end at the null and
  // become the acceptable "a".
  EXPECT_FALSE(IsContainedRelativePath(std::wstring(L"a\0b", 3)));
}

// A match needs the program's name, a suffix, and then the end or a separator. For "tarna.exe" and
// ".local" that place is index 15: "tarna.exe.local" ends there, "tarna.exe.local\version.dll" has
// its separator there, and "tarna.exe.localx" has an "x" and does not match.
TEST(ContainedPathTest, NamesThatWindowsReadsBesideAProgramSteerItsLoading) {
  const struct {
    const wchar_t* name;
    const wchar_t* program;
    bool steers;
  } kCases[] = {
      {L"tarna.exe.local", L"tarna.exe", true},
      {L"TARNA.EXE.Manifest", L"tarna.exe", true},
      {L"tarna.exe.config", L"tarna.exe", true},
      {L"tarna.exe.local\\version.dll", L"tarna.exe", true},  // The folder it searches first.
      {L"tarna.exe.local/sub/version.dll", L"tarna.exe", true},
      {L"bin/helper.exe.manifest", L"bin\\helper.exe", true},
      {L"helper.dll.manifest", L"helper.dll", true},
      {L"tarna.exe.localx", L"tarna.exe", false},
      {L"tarna.exe.local.txt", L"tarna.exe", false},
      {L"tarna.exe", L"tarna.exe", false},
      {L"sub\\tarna.exe.local", L"tarna.exe", false},  // Beside another folder's program.
      {L"other.exe.local", L"tarna.exe", false},
      {L"tarna.manifest", L"tarna.exe", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SteersLoadingOf(c.name, c.program), c.steers)
        << WideToUTF8(c.name) << " beside " << WideToUTF8(c.program);
  }
}

TEST(ContainedPathTest, EmptyNameOnlyWhenAllowed) {
  EXPECT_FALSE(IsContainedRelativePath(L""));
  EXPECT_TRUE(IsContainedRelativePath(L"", EmptyRelativePath::kAllow));
  // kAllow covers the empty name alone; "." also means the folder itself but is still refused for
  // its trailing dot.
  EXPECT_FALSE(IsContainedRelativePath(L".", EmptyRelativePath::kAllow));
}

}  // namespace
}  // namespace base
