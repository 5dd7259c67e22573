/*
 * Checks, on real temporary folders, that TryRunnableFolder turns a parent folder into a named
 * subfolder a program can start from, and that it leaves nothing behind when it fails.
 */
#include "desktop/windows/installer/helpers/download_folder.h"

#include <gtest/gtest.h>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"

namespace installer {
namespace {

constexpr wchar_t kName[] = L"Tarna Installer";

// A small system program that ends at once, whatever its arguments.
base::FilePath ProbeProgram() {
  base::FilePath system;
  // EXPECT, since ASSERT returns without a value and would not compile in a function that returns
  // a path.
  EXPECT_TRUE(base::PathService::Get(base::DIR_SYSTEM, &system));
  return system.Append(L"hostname.exe");
}

TEST(DownloadFolderTest, FolderCountsWhenACopyOfTheProgramStartsFromIt) {
  base::ScopedTempDir root;
  ASSERT_TRUE(root.CreateUniqueTempDir());
  // Goes in as the parent and comes out as the subfolder, so the expected path is built from
  // |root|.
  base::FilePath folder = root.GetPath();
  ASSERT_TRUE(TryRunnableFolder(kName, ProbeProgram(), &folder));
  EXPECT_EQ(folder, root.GetPath().Append(kName));
  // The probe's copy does not stay behind.
  EXPECT_TRUE(base::IsDirectoryEmpty(folder));
}

TEST(DownloadFolderTest, FailedCandidateIsRemovedAgain) {
  base::ScopedTempDir root;
  ASSERT_TRUE(root.CreateUniqueTempDir());
  base::FilePath folder = root.GetPath();
  // Nothing creates missing.exe in the new folder, so there is no program to copy.
  EXPECT_FALSE(TryRunnableFolder(kName, root.GetPath().Append(L"missing.exe"), &folder));
  EXPECT_FALSE(base::PathExists(root.GetPath().Append(kName)));
}

TEST(DownloadFolderTest, FolderThatCannotBeMadeIsRefused) {
  base::ScopedTempDir root;
  ASSERT_TRUE(root.CreateUniqueTempDir());
  // A plain file as the parent: Windows can create no folder below it.
  ASSERT_TRUE(base::WriteFile(root.GetPath().Append(L"file"), "x"));
  base::FilePath folder = root.GetPath().Append(L"file");
  EXPECT_FALSE(TryRunnableFolder(kName, base::FilePath(), &folder));
}

}  // namespace
}  // namespace installer
