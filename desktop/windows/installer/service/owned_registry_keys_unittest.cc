// Which key paths from a status file the installer acts on, and which keys
// it may delete outright.
#include "desktop/windows/installer/service/owned_registry_keys.h"

#include <gtest/gtest.h>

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
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarna 1.2.3.4",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarna 1.2.3.42",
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
  for (const wchar_t* path : kOwned) EXPECT_TRUE(IsOwnedRegistryKey(path, &resolver)) << path;
  for (const wchar_t* path : kShared) EXPECT_FALSE(IsOwnedRegistryKey(path, &resolver)) << path;
}

}  // namespace
}  // namespace installer
