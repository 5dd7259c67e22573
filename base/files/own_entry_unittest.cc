#include "base/files/own_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test/unix_links.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

class OwnEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_TRUE(CreateDirectory(Path(L"ours")));
    ASSERT_TRUE(CreateDirectory(Path(L"users")));
    ASSERT_TRUE(WriteFile(Path(L"users\\precious.txt"), "precious"));
  }
  void TearDown() override {
    for (const FilePath& link : links_) unix_.Unlink(link);
  }
  FilePath Path(const wchar_t* relative) const { return temp_.GetPath().Append(relative); }
  // A Unix link at |relative| to the user's file (or folder).
  void Link(const wchar_t* relative, const wchar_t* target = L"users\\precious.txt") {
    ASSERT_TRUE(unix_.available()) << "the unit tests run under Wine";
    ASSERT_TRUE(unix_.Link(Path(target), Path(relative)));
    links_.push_back(Path(relative));
  }
  void ExpectUsersFileWhole() {
    std::string contents;
    EXPECT_TRUE(ReadFileToString(Path(L"users\\precious.txt"), &contents));
    EXPECT_EQ(contents, "precious");
  }

  ScopedTempDir temp_;
  test::UnixTools unix_;
  std::vector<FilePath> links_;
};

// What the entry itself is, seen through its handle, whatever its name
// attributes say: a Unix link to a file reads as a plain file by name.
TEST_F(OwnEntryTest, TellsFilesFoldersLinksAndNothing) {
  ASSERT_TRUE(WriteFile(Path(L"ours\\file.txt"), "mine"));
  ASSERT_TRUE(CreateDirectory(Path(L"ours\\folder")));
  Link(L"ours\\file_link");
  Link(L"ours\\folder_link", L"users");
  struct Case {
    const wchar_t* path;
    EntryKind kind;
  };
  const Case kCases[] = {
      {L"ours\\file.txt", EntryKind::kFile},
      {L"ours\\FILE.TXT", EntryKind::kFile},
      {L"ours\\folder", EntryKind::kFolder},
      {L"ours\\folder\\", EntryKind::kFolder},
      {L"ours\\file_link", EntryKind::kLink},
      {L"ours\\folder_link", EntryKind::kLink},
      {L"ours\\missing", EntryKind::kNone},
      {L"ours\\folder_link\\precious.txt", EntryKind::kFile},
  };
  for (const Case& c : kCases) {
    OwnEntry entry(Path(c.path).value());
    EXPECT_EQ(entry.kind(), c.kind) << c.path;
    // Wine has no Windows links to files: its links are never the handle.
    if (c.kind == EntryKind::kLink) {
      EXPECT_FALSE(entry.is_reparse_point()) << c.path;
    }
  }
  EXPECT_EQ(OwnEntry(Path(L"ours\\missing").value()).error(),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // What lies in a folder reached through a link is what it is (the last
  // case above); a trailing separator still names the link itself.
  EXPECT_EQ(OwnEntry(Path(L"ours\\folder_link\\").value()).kind(), EntryKind::kLink);
}

// The user's file survives every removal and move the installer makes of a
// link to it; the link goes as a link where that is possible, or stays.
TEST_F(OwnEntryTest, ALinkIsNeverFollowed) {
  Link(L"ours\\removed");
  Link(L"ours\\moved");
  Link(L"ours\\replaced");
  Link(L"ours\\folder_link", L"users");

  OwnEntry entry(Path(L"ours\\removed").value());
  ASSERT_TRUE(entry.is_link());
  EXPECT_FALSE(entry.Delete());
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_REPARSE_ATTRIBUTE_CONFLICT));
  EXPECT_FALSE(entry.RenameTo(Path(L"ours\\elsewhere").value()));
  entry.Close();
  ExpectUsersFileWhole();

  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\removed").value()), RemoveResult::kLinkRemoved);
  EXPECT_FALSE(unix_.IsName(Path(L"ours\\removed")));
  ExpectUsersFileWhole();

  EXPECT_FALSE(MoveOwnEntry(Path(L"ours\\moved").value(), Path(L"ours\\moved.old").value()));
  EXPECT_FALSE(PathExists(Path(L"ours\\moved.old")));
  ExpectUsersFileWhole();

  // A file of ours put in the link's place replaces the link, not its target.
  ASSERT_TRUE(WriteFile(Path(L"ours\\new"), "new"));
  EXPECT_TRUE(MoveOwnEntry(Path(L"ours\\new").value(), Path(L"ours\\replaced").value()));
  EXPECT_EQ(OwnEntry(Path(L"ours\\replaced").value()).kind(), EntryKind::kFile);
  ExpectUsersFileWhole();

  // A link to a folder cannot be replaced by a file: it stays, and so does
  // everything it leads to.
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\folder_link").value()), RemoveResult::kLinkLeft);
  EXPECT_TRUE(unix_.IsName(Path(L"ours\\folder_link")));
  ExpectUsersFileWhole();
  // Nothing of ours was left behind by the attempts.
  EXPECT_TRUE(DeleteFile(Path(L"ours\\replaced")));
  EXPECT_FALSE(DeletePathRecursively(Path(L"ours")));
  EXPECT_TRUE(unix_.IsName(Path(L"ours\\folder_link")));
  ExpectUsersFileWhole();
}

TEST_F(OwnEntryTest, RemovesFilesAndEmptyFoldersThroughTheHandle) {
  ASSERT_TRUE(WriteFile(Path(L"ours\\read_only.txt"), "x"));
  ASSERT_TRUE(AddFileAttributes(Path(L"ours\\read_only.txt"), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectory(Path(L"ours\\full")));
  ASSERT_TRUE(WriteFile(Path(L"ours\\full\\inside.txt"), "x"));
  ASSERT_TRUE(CreateDirectory(Path(L"ours\\empty")));

  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\read_only.txt").value()), RemoveResult::kRemoved);
  EXPECT_FALSE(PathExists(Path(L"ours\\read_only.txt")));
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\read_only.txt").value()), RemoveResult::kAbsent);
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\full").value()), RemoveResult::kFailed);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(PathExists(Path(L"ours\\full\\inside.txt")));
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\empty").value()), RemoveResult::kRemoved);
  EXPECT_FALSE(PathExists(Path(L"ours\\empty")));

  // A move keeps the file and replaces what was at the new name.
  ASSERT_TRUE(WriteFile(Path(L"ours\\old"), "old"));
  EXPECT_TRUE(MoveOwnEntry(Path(L"ours\\full\\inside.txt").value(), Path(L"ours\\old").value()));
  EXPECT_FALSE(PathExists(Path(L"ours\\full\\inside.txt")));
  EXPECT_EQ(OwnEntry(Path(L"ours\\old").value()).kind(), EntryKind::kFile);
}

// A file that another process holds without sharing deletion stays whole
// and named; the removal says it failed.
TEST_F(OwnEntryTest, AFileInUseStays) {
  ASSERT_TRUE(WriteFile(Path(L"ours\\held.txt"), "held"));
  win::ScopedFileHandle held(::CreateFileW(Path(L"ours\\held.txt").value().c_str(), GENERIC_READ,
                                           FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.is_valid());
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\held.txt").value()), RemoveResult::kFailed);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveOwnEntry(Path(L"ours\\held.txt").value(), Path(L"ours\\moved").value()));
  held.reset();
  std::string contents;
  EXPECT_TRUE(ReadFileToString(Path(L"ours\\held.txt"), &contents));
  EXPECT_EQ(contents, "held");
  EXPECT_EQ(RemoveOwnEntry(Path(L"ours\\held.txt").value()), RemoveResult::kRemoved);
}

// Both ways of making each call on a handle (the Windows Vista calls, and
// the native ones that older systems have) read the same name and delete and
// rename alike, so that the check means the same wherever it runs.
TEST_F(OwnEntryTest, BothWaysOfCallingWorkAlike) {
  ASSERT_TRUE(WriteFile(Path(L"ours\\file.txt"), "x"));
  Link(L"ours\\link");
  for (const wchar_t* name : {L"ours", L"ours\\file.txt", L"ours\\link"}) {
    OwnEntry entry(Path(name).value());
    std::wstring final_path, native;
    ASSERT_TRUE(internal::ReadHandleName(entry.handle(), /*native=*/false, &final_path)) << name;
    ASSERT_TRUE(internal::ReadHandleName(entry.handle(), /*native=*/true, &native)) << name;
    EXPECT_TRUE(FilePath::CompareEqualIgnoreCase(final_path, native))
        << final_path << " " << native;
    EXPECT_EQ(final_path.substr(0, 1), L"\\");
  }
  for (bool native : {false, true}) {
    SCOPED_TRACE(native ? "native" : "windows");
    ASSERT_TRUE(WriteFile(Path(L"ours\\from"), "moved"));
    ASSERT_TRUE(WriteFile(Path(L"ours\\to"), "replaced"));
    {
      OwnEntry entry(Path(L"ours\\from").value());
      EXPECT_TRUE(internal::RenameThroughHandle(entry.handle(), Path(L"ours\\to").value(), native));
    }
    std::string contents;
    EXPECT_TRUE(ReadFileToString(Path(L"ours\\to"), &contents));
    EXPECT_EQ(contents, "moved");
    EXPECT_FALSE(PathExists(Path(L"ours\\from")));
    ASSERT_TRUE(AddFileAttributes(Path(L"ours\\to"), FILE_ATTRIBUTE_READONLY));
    {
      OwnEntry entry(Path(L"ours\\to").value());
      EXPECT_TRUE(internal::DeleteThroughHandle(entry.handle(), native));
    }
    EXPECT_FALSE(PathExists(Path(L"ours\\to")));
  }
}

}  // namespace
}  // namespace base
