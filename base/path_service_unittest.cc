/*
 * Checks the path table against the real system: base keys must resolve, related keys must agree,
 * and overrides must win over providers until removed. The table is shared by the whole process,
 * so what one test sets is visible to those after it.
 */
#include "base/path_service.h"

#include <gtest/gtest.h>

#include "base/base_paths.h"
#include "base/files/file_util.h"

namespace base {
namespace {

TEST(PathServiceTest, EveryBaseKeyResolvesToAnAbsolutePath) {
  // PATH_START and PATH_END only mark the bounds, so the walk starts one past the first and stops
  // before the second.
  for (int key = PATH_START + 1; key < PATH_END; ++key) {
    FilePath path;
    ASSERT_TRUE(PathService::Get(key, &path)) << "key " << key;
    EXPECT_TRUE(path.IsAbsolute()) << "key " << key << ": " << path.AsUTF8Unsafe();
    // Only a root such as "C:\", which is its own parent, may end with a separator.
    EXPECT_FALSE(path.EndsWithSeparator() && path.DirName() != path) << path.AsUTF8Unsafe();
  }
}

TEST(PathServiceTest, KeysAgreeWithEachOtherAndTheSystem) {
  FilePath exe, exe_dir, module_dir, temp, system_temp, quick_launch, pins, app_data;
  ASSERT_TRUE(PathService::Get(FILE_EXE, &exe));
  ASSERT_TRUE(PathService::Get(DIR_EXE, &exe_dir));
  ASSERT_TRUE(PathService::Get(DIR_MODULE, &module_dir));
  EXPECT_EQ(exe.DirName(), exe_dir);
  EXPECT_TRUE(PathExists(exe));
  // This test executable holds the code itself.
  EXPECT_EQ(module_dir, exe_dir);
  EXPECT_EQ(exe.BaseName().value(), L"setupcore_unittests.exe");

  ASSERT_TRUE(PathService::Get(DIR_TEMP, &temp));
  ASSERT_TRUE(GetTempDir(&system_temp));
  EXPECT_EQ(temp, system_temp);

  ASSERT_TRUE(PathService::Get(DIR_APP_DATA, &app_data));
  ASSERT_TRUE(PathService::Get(DIR_USER_QUICK_LAUNCH, &quick_launch));
  ASSERT_TRUE(PathService::Get(DIR_TASKBAR_PINS, &pins));
  EXPECT_TRUE(app_data.IsParent(quick_launch));
  // The pins folder lies exactly two levels below Quick Launch.
  EXPECT_EQ(pins.DirName().DirName(), quick_launch);

  // Under WOW64 the process's own Program Files is the 32-bit one.
  FilePath program_files, program_files_x86, program_files_native;
  ASSERT_TRUE(PathService::Get(DIR_PROGRAM_FILES, &program_files));
  ASSERT_TRUE(PathService::Get(DIR_PROGRAM_FILESX86, &program_files_x86));
  ASSERT_TRUE(PathService::Get(DIR_PROGRAM_FILES6432, &program_files_native));
  // Holds because the test runs as a 32-bit process.
  EXPECT_EQ(program_files, program_files_x86);
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  // On 64-bit Windows the native folder is a separate one; on 32-bit Windows there is just one
  // Program Files.
  if (wow64)
    EXPECT_NE(program_files_native, program_files_x86);
  else
    EXPECT_EQ(program_files_native, program_files_x86);
}

// Lies past the base range, so the base provider is not asked for it and the first lookup fails
// until ProductProvider is registered.
constexpr int kProductKey = PATH_END + 10;

bool ProductProvider(int key, FilePath* result) {
  if (key != kProductKey) return false;
  *result = FilePath(L"C:\\Product");
  return true;
}

TEST(PathServiceTest, OverridesWinOverProviders) {
  FilePath path;
  EXPECT_FALSE(PathService::Get(kProductKey, &path));
  PathService::RegisterProvider(&ProductProvider, PATH_END, PATH_END + 100);
  ASSERT_TRUE(PathService::Get(kProductKey, &path));
  EXPECT_EQ(path.value(), L"C:\\Product");

  // A refused override changes nothing; the next one must be absolute and loses its trailing
  // separator.
  EXPECT_FALSE(PathService::Override(kProductKey, FilePath(L"relative")));
  ASSERT_TRUE(PathService::Override(kProductKey, FilePath(L"D:\\Elsewhere\\")));
  ASSERT_TRUE(PathService::Override(DIR_TEMP, FilePath(L"D:\\Temp")));
  ASSERT_TRUE(PathService::Get(kProductKey, &path));
  EXPECT_EQ(path.value(), L"D:\\Elsewhere");
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &path));
  EXPECT_EQ(path.value(), L"D:\\Temp");

  // Overrides last until removed, so DIR_TEMP would otherwise stay redirected for later code in
  // this process.
  PathService::RemoveOverride(kProductKey);
  PathService::RemoveOverride(DIR_TEMP);
  ASSERT_TRUE(PathService::Get(kProductKey, &path));
  EXPECT_EQ(path.value(), L"C:\\Product");
  ASSERT_TRUE(PathService::Get(DIR_TEMP, &path));
  EXPECT_NE(path.value(), L"D:\\Temp");
}

}  // namespace
}  // namespace base
