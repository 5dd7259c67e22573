/*
 * Checks that an atomic write either puts the whole new contents in place or leaves the target as
 * it was. Each test gets a fresh temporary folder and judges a write from outside: by its result,
 * by reading the target back and by counting the folder's entries.
 */
#include "base/files/important_file_writer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

class WriteFileAtomicallyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    target_ = temp_.GetPath().Append(L"status.json");
  }
  std::string Contents() {
    std::string contents;
    // ASSERT_TRUE needs a function returning void, so a failed read is only recorded here.
    EXPECT_TRUE(ReadFileToString(target_, &contents));
    return contents;
  }
  // Entries in the folder; a leftover temporary would show up here.
  int EntryCount() {
    FileEnumerator entries(temp_.GetPath(), false,
                           FileEnumerator::FILES | FileEnumerator::DIRECTORIES);
    int count = 0;
    while (!entries.Next().empty()) ++count;
    return count;
  }

  ScopedTempDir temp_;
  FilePath target_;
};

TEST_F(WriteFileAtomicallyTest, CreatesAndReplaces) {
  ASSERT_TRUE(WriteFileAtomically(target_, "first"));
  EXPECT_EQ(Contents(), "first");
  // From 5 bytes to 200000 and then to none: old bytes surviving a shorter write would show in the
  // last comparison.
  ASSERT_TRUE(WriteFileAtomically(target_, std::string(200000, 'x')));
  EXPECT_EQ(Contents(), std::string(200000, 'x'));
  ASSERT_TRUE(WriteFileAtomically(target_, ""));
  EXPECT_EQ(Contents(), "");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(WriteFileAtomicallyTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  ASSERT_TRUE(WriteFileAtomically(target_, "old"));
  // Held open without FILE_SHARE_DELETE, the target cannot be replaced.
  win::ScopedFileHandle locked(::CreateFileW(target_.value().c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(locked.is_valid());
  // The temporary is already written and flushed when the move fails, so this reaches the clean-up
  // that removes it.
  EXPECT_FALSE(WriteFileAtomically(target_, "new"));
  locked.reset();
  EXPECT_EQ(Contents(), "old");
  EXPECT_EQ(EntryCount(), 1);

  // A folder in the way is not replaced either.
  FilePath dir = temp_.GetPath().Append(L"dir");
  ASSERT_TRUE(CreateDirectory(dir));
  EXPECT_FALSE(WriteFileAtomically(dir, "new"));
  EXPECT_TRUE(DirectoryExists(dir));
  // The target and the folder; a temporary left by the failed write would make three.
  EXPECT_EQ(EntryCount(), 2);

  // Nor is anything written where the folder is missing.
  EXPECT_FALSE(WriteFileAtomically(temp_.GetPath().Append(L"missing\\x"), "new"));
}

}  // namespace
}  // namespace base
