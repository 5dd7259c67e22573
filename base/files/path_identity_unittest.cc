/*
 * Compares keys made from real folders under a ScopedTempDir, and from fixed texts that need no
 * folder to exist.
 */
#include "base/files/path_identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

TEST(PathIdentityTest, EverySpellingOfAFolderGivesOneText) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const FilePath folder = temp.GetPath().Append(L"Long Folder Name");
  ASSERT_TRUE(CreateDirectory(folder));
  wchar_t short_name[MAX_PATH] = {};
  // On a volume that keeps no 8.3 names this returns the long name, and that spelling then only
  // repeats the plain one.
  ASSERT_NE(0u, ::GetShortPathNameW(folder.value().c_str(), short_name, MAX_PATH));
  const std::wstring expected = PathIdentity(folder);

  std::wstring upper = folder.value();
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  std::wstring doubled = folder.value();
  // The pair goes before the last component, since a pair at the very start would be kept as a
  // prefix.
  doubled.insert(doubled.rfind(L'\\'), L"\\");
  std::wstring slashes = folder.value();
  for (wchar_t& c : slashes) {
    if (c == L'\\') c = L'/';
  }
  for (const std::wstring& spelling :
       {upper, folder.value() + L"\\", folder.value() + L"\\\\", doubled, slashes,
        std::wstring(short_name), folder.Append(L"..").Append(L"Long Folder Name").value()}) {
    EXPECT_EQ(expected, PathIdentity(FilePath(spelling))) << WideToUTF8(spelling);
  }
  // One letter short, so a key that lost or cut its last component would be noticed.
  EXPECT_NE(expected, PathIdentity(temp.GetPath().Append(L"Long Folder Nam")));
}

TEST(PathIdentityTest, APartNotYetMadeKeepsItsTextOnceMade) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const FilePath folder = temp.GetPath().Append(L"Not Yet").Append(L"Inner");
  // Neither level exists yet, so both go into the key as typed; CreateDirectory then has to make
  // the two of them.
  const std::wstring before = PathIdentity(folder);
  ASSERT_TRUE(CreateDirectory(folder));
  EXPECT_EQ(before, PathIdentity(folder));
}

TEST(PathIdentityTest, FoldsCaseByTheFileSystemNotTheLanguage) {
  EXPECT_EQ(L"C:\\SPELLING\\TARNA", PathIdentity(FilePath(L"c:\\spelling\\\\tarna\\")));
  // Outside ASCII too, and without a language's special rules.
  EXPECT_EQ(L"C:\\\u00c9T\u00c9\\I", PathIdentity(FilePath(L"C:\\\u00e9t\u00e9\\i")));
  // The leading pair stays as the share prefix, while the inner pair becomes one separator and the
  // trailing one goes.
  EXPECT_EQ(L"\\\\SERVER\\SHARE\\X", PathIdentity(FilePath(L"\\\\server\\share\\\\x\\")));
  EXPECT_EQ(L"C:", PathIdentity(FilePath(L"C:\\")));
}

}  // namespace
}  // namespace base
