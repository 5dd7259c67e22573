// Which key paths from a status file the installer acts on, and which keys
// it may delete outright.
#include "desktop/windows/installer/service/owned_registry_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/win/registry.h"

#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/test_placeholder_resolver.h"

namespace installer {
namespace {

TEST(RegistryKeyPathTest, PathsThatWouldClimbOutOrNameARootAreUnusable) {
  const wchar_t* kUsable[] = {L"Software", L"Software\\Classes\\.tkx", L"a b\\c.d\\{x}"};
  const wchar_t* kUnusable[] = {L"",
                                L"\\",
                                L"\\Software",
                                L"Software\\",
                                L"Software\\\\Classes",
                                L"Software\\..\\..",
                                L"..",
                                L"Software\\.",
                                L"HKEY_LOCAL_MACHINE\\Software",
                                L"hkcu",
                                L"HKLM\\Software"};
  for (const wchar_t* path : kUsable) EXPECT_TRUE(IsValidRegistryKeyPath(path)) << path;
  for (const wchar_t* path : kUnusable) EXPECT_FALSE(IsValidRegistryKeyPath(path)) << path;
  EXPECT_FALSE(IsValidRegistryKeyPath(std::wstring(L"Software\0x", 10)));
  EXPECT_FALSE(IsValidRegistryKeyPath(std::wstring(256, L'k')));
}

TEST(RegistryKeyPathTest, AncestorsStopAtTheRoot) {
  EXPECT_EQ(L"a\\b", GetAncestorRegistryKeyPath(L"a\\b\\c", 1));
  EXPECT_EQ(L"a\\b\\c", GetAncestorRegistryKeyPath(L"a\\b\\c", 0));
  EXPECT_EQ(L"", GetAncestorRegistryKeyPath(L"a\\b\\c", 3));
  EXPECT_EQ(L"", GetAncestorRegistryKeyPath(L"a\\b\\c", 2147483647));
}

TEST(OwnedRegistryKeysTest, OnlyTheInstallationsOwnKeysMayBeDeleted) {
  test::TestPlaceholderResolver resolver;
  resolver.values = {
      {L"ProgID", L"TarnaSteady"}, {L"Executable", L"tarna.exe"}, {L"Product", L"Tarna"}};
  const wchar_t* kOwned[] = {
      L"Software\\Classes\\TarnaSteady",
      L"software\\classes\\tarnasteady\\shell\\open",
      L"Software\\Classes\\.tkx",
      L"Software\\Classes\\.tkx\\OpenWithProgIDs",
      L"Software\\Classes\\Applications\\tarna.exe",
      L"Software\\Clients\\StartMenuInternet\\TarnaSteady\\shell",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tarna.exe",
  };
  const wchar_t* kShared[] = {
      L"",
      L"Software",
      L"Software\\Classes",
      L"Software\\Classes\\.htm",
      L"Software\\Classes\\.htm\\OpenWithProgIDs",
      L"Software\\Classes\\Applications",
      L"Software\\Classes\\TarnaSteadyOther",
      L"Software\\Clients\\StartMenuInternet",
      L"Software\\Clients\\StartMenuInternet\\OtherBrowser",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarna",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnation 1.0",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other 1.0",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
      L"Software\\RegisteredApplications",
      L"Software\\Classes\\TarnaSteady\\..\\..",
  };
  for (const wchar_t* path : kOwned)
    EXPECT_TRUE(IsOwnedRegistryKey(HKEY_CURRENT_USER, path, &resolver)) << path;
  for (const wchar_t* path : kShared)
    EXPECT_FALSE(IsOwnedRegistryKey(HKEY_CURRENT_USER, path, &resolver)) << path;
}

// An uninstall entry is the installation's by what it holds, whatever its
// name begins with.
TEST(OwnedRegistryKeysTest, AnUninstallEntryIsOwnedWhenItsCommandLeadsIntoTheFolder) {
  const std::wstring prefix = GetUninstallRegistryKey() + L"\\TarnaOwnedTest" +
                              std::to_wstring(::GetCurrentProcessId()) + L" ";
  test::TestPlaceholderResolver resolver;
  resolver.values = {{L"InstallFolder", L"C:\\Apps\\Tarna"}};
  struct Case {
    const wchar_t* name;
    // None: the entry has no uninstall command.
    const wchar_t* command;
    bool owned;
  } kCases[] = {
      {L"1.2.3.4", L"\"C:\\Apps\\Tarna\\Starter.exe\" /uninstall", true},
      {L"1.2.3.41", L"\"c:\\apps\\tarna\\starter.exe\" /uninstall", true},
      {L"Other Product", L"\"C:\\Other\\Starter.exe\" /uninstall", false},
      {L"Sibling", L"\"C:\\Apps\\Tarna Other\\Starter.exe\"", false},
      {L"Climbing", L"\"C:\\Apps\\Tarna\\..\\Other\\x.exe\"", false},
      {L"Without", nullptr, false},
  };
  for (const Case& c : kCases) {
    const std::wstring key_path = prefix + c.name;
    base::win::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              key.Create(HKEY_CURRENT_USER, key_path.c_str(), KEY_SET_VALUE | KEY_WOW64_32KEY));
    ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(L"DisplayName", L"x"));
    if (c.command) {
      ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(L"UninstallString", c.command));
    }
    EXPECT_EQ(c.owned, IsOwnedRegistryKey(HKEY_CURRENT_USER, key_path, &resolver)) << c.name;
    EXPECT_EQ(c.owned, IsOwnedRegistryKey(HKEY_CURRENT_USER, key_path + L"\\Sub", &resolver))
        << c.name;
    key.Close();
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, key_path.c_str(), KEY_WOW64_32KEY, 0);
  }
}

}  // namespace
}  // namespace installer
