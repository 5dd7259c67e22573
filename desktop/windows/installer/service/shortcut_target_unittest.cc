#include "desktop/windows/installer/service/shortcut_target.h"

#include <gtest/gtest.h>

#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/shortcut.h"
#include "base/win/windows_version.h"

namespace installer {
namespace {

TEST(ShortcutTargetTest, GetFileInformationIdentifiesAFile) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath a = temp.GetPath().Append(L"a");
  const base::FilePath b = temp.GetPath().Append(L"b");
  ASSERT_TRUE(base::WriteFile(a, "a"));
  ASSERT_TRUE(base::WriteFile(b, "b"));
  BY_HANDLE_FILE_INFORMATION first = {}, again = {}, other = {};
  ASSERT_TRUE(GetFileInformation(a, &first));
  ASSERT_TRUE(GetFileInformation(base::FilePath(L"\\\\?\\" + a.value()), &again));
  ASSERT_TRUE(GetFileInformation(b, &other));
  EXPECT_EQ(first.nFileIndexLow, again.nFileIndexLow);
  EXPECT_EQ(first.nFileIndexHigh, again.nFileIndexHigh);
  EXPECT_EQ(first.dwVolumeSerialNumber, again.dwVolumeSerialNumber);
  EXPECT_FALSE(first.nFileIndexLow == other.nFileIndexLow &&
               first.nFileIndexHigh == other.nFileIndexHigh);
  EXPECT_FALSE(GetFileInformation(temp.GetPath().Append(L"missing"), &other));
}

TEST(ShortcutTargetTest, IsShortcutTo) {
  base::win::ScopedCOMInitializer com;
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath target = temp.GetPath().Append(L"tarna.exe");
  const base::FilePath hard_link = temp.GetPath().Append(L"linked.exe");
  const base::FilePath shortcut = temp.GetPath().Append(L"Tarna.lnk");
  ASSERT_TRUE(base::WriteFile(target, "MZ"));
  ASSERT_TRUE(::CreateHardLinkW(hard_link.value().c_str(), target.value().c_str(), nullptr));
  base::win::ShortcutProperties properties;
  properties.target = target;
  ASSERT_TRUE(base::win::CreateOrUpdateShortcutLink(shortcut, properties,
                                                    base::win::ShortcutOperation::kCreateAlways));
  BY_HANDLE_FILE_INFORMATION link_information = {};
  ASSERT_TRUE(GetFileInformation(hard_link, &link_information));

  EXPECT_TRUE(IsShortcutTo(shortcut, target, nullptr));
  EXPECT_TRUE(IsShortcutTo(
      shortcut, base::FilePath::FromUTF8Unsafe(base::ToUpperASCII(target.AsUTF8Unsafe())),
      nullptr));
  // Another name of the same file counts only when its identity is given.
  EXPECT_FALSE(IsShortcutTo(shortcut, hard_link, nullptr));
  EXPECT_TRUE(IsShortcutTo(shortcut, hard_link, &link_information));
  EXPECT_FALSE(IsShortcutTo(shortcut, temp.GetPath().Append(L"other.exe"), nullptr));
  EXPECT_FALSE(IsShortcutTo(temp.GetPath().Append(L"missing.lnk"), target, nullptr));
  EXPECT_FALSE(IsShortcutTo(base::FilePath(), target, nullptr));
}

// The tests run as a 32-bit process on a 64-bit Windows.
TEST(ShortcutTargetTest, ProgramFilesWow64Workaround) {
  ASSERT_EQ(base::win::OSInfo::WOW64_ENABLED, base::win::OSInfo::GetInstance().wow64_status());
  base::FilePath native, redirected;
  ASSERT_TRUE(base::PathService::Get(base::DIR_PROGRAM_FILES6432, &native));
  ASSERT_TRUE(base::PathService::Get(base::DIR_PROGRAM_FILES, &redirected));
  ASSERT_NE(native, redirected);
  const base::FilePath expected = native.Append(L"Tarna\\tarna.exe");
  const base::FilePath resolved = redirected.Append(L"Tarna\\tarna.exe");

  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath naming_native = temp.GetPath().Append(L"native.lnk");
  const base::FilePath naming_other = temp.GetPath().Append(L"other.lnk");
  // A shortcut keeps the path it was made with among its other bytes.
  const std::string header("L\0\0\0", 4);
  ASSERT_TRUE(base::WriteFile(
      naming_native, header + base::ToUpperASCII(native.AsUTF8Unsafe()) + "\\Tarna\\tarna.exe"));
  ASSERT_TRUE(base::WriteFile(naming_other, header + "C:\\Tarna\\tarna.exe"));

  EXPECT_EQ(expected, ApplyProgramFilesWow64Workaround(resolved, expected, naming_native));
  EXPECT_EQ(resolved, ApplyProgramFilesWow64Workaround(resolved, expected, naming_other));
  // Only targets in the native folder are mapped back.
  const base::FilePath elsewhere(L"C:\\Tarna\\tarna.exe");
  EXPECT_EQ(resolved, ApplyProgramFilesWow64Workaround(resolved, elsewhere, naming_native));
}

}  // namespace
}  // namespace installer
