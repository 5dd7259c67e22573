#include "base/files/file_util.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/unix_links.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

// The mount-point form of REPARSE_DATA_BUFFER, as documented for
// FSCTL_SET_REPARSE_POINT; the user-mode headers do not declare it.
struct MountPointReparseBuffer {
  DWORD reparse_tag;
  WORD reparse_data_length;
  WORD reserved;
  WORD substitute_name_offset;
  WORD substitute_name_length;
  WORD print_name_offset;
  WORD print_name_length;
  wchar_t path_buffer[1];
};

// Makes |link| a junction to |target|, as "mklink /J" does.
bool CreateJunction(const FilePath& link, const FilePath& target) {
  if (!::CreateDirectoryW(link.value().c_str(), nullptr)) return false;
  std::wstring substitute = L"\\??\\" + target.value();
  std::wstring print = target.value();
  size_t names_bytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<char> buffer(offsetof(MountPointReparseBuffer, path_buffer) + names_bytes);
  auto* data = reinterpret_cast<MountPointReparseBuffer*>(buffer.data());
  data->reparse_tag = IO_REPARSE_TAG_MOUNT_POINT;
  data->reparse_data_length =
      static_cast<WORD>(buffer.size() - offsetof(MountPointReparseBuffer, substitute_name_offset));
  data->substitute_name_offset = 0;
  data->substitute_name_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data->print_name_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  data->print_name_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::memcpy(data->path_buffer, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(data->path_buffer + substitute.size() + 1, print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));

  win::ScopedFileHandle dir(
      ::CreateFileW(link.value().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD returned = 0;
  if (dir.is_valid() &&
      ::DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
    return true;
  }
  dir.reset();
  ::RemoveDirectoryW(link.value().c_str());
  return false;
}

// Wine cannot make Windows links yet, but shows a Unix symbolic link to a
// folder as one, and its delete calls follow such a link to the target.
using test::UnixTools;

enum class LinkKind { kNone, kWindows, kUnix };

bool IsDirectoryLink(const FilePath& path) {
  FileInfo info;
  return GetFileInfo(path, &info) && info.is_reparse_point && info.is_directory;
}

// A junction where the file system allows one, else a directory symbolic
// link, else a Unix link. Some systems report success for a link they did not
// make, so the result is checked on disk.
LinkKind CreateDirectoryLink(const FilePath& link, const FilePath& target) {
  if (CreateJunction(link, target) && IsDirectoryLink(link)) return LinkKind::kWindows;
  ::CreateSymbolicLinkW(link.value().c_str(), target.value().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
  if (IsDirectoryLink(link)) return LinkKind::kWindows;
  UnixTools unix_tools;
  if (unix_tools.available() && unix_tools.Link(target, link) && IsDirectoryLink(link)) {
    return LinkKind::kUnix;
  }
  return LinkKind::kNone;
}

class FileUtilTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }
  FilePath Path(const wchar_t* relative) const { return temp_.GetPath().Append(relative); }
  void Write(const wchar_t* relative, std::string_view data) {
    ASSERT_TRUE(WriteFile(Path(relative), data));
  }

  ScopedTempDir temp_;
};

TEST_F(FileUtilTest, DeletePathRecursivelyRemovesTreeWithReadOnlyEntries) {
  ASSERT_TRUE(CreateDirectory(Path(L"tree\\a\\b")));
  Write(L"tree\\top.txt", "1");
  Write(L"tree\\a\\b\\deep.txt", "2");
  ASSERT_TRUE(AddFileAttributes(Path(L"tree\\a\\b\\deep.txt"), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(AddFileAttributes(Path(L"tree\\a"), FILE_ATTRIBUTE_READONLY));

  EXPECT_TRUE(DeletePathRecursively(Path(L"tree\\")));
  EXPECT_FALSE(PathExists(Path(L"tree")));
  // Nothing there is not a failure: the caller wanted it gone.
  EXPECT_TRUE(DeletePathRecursively(Path(L"tree")));
  // A single file is removed as well.
  Write(L"single.txt", "x");
  EXPECT_TRUE(DeletePathRecursively(Path(L"single.txt")));
  EXPECT_FALSE(PathExists(Path(L"single.txt")));
}

TEST_F(FileUtilTest, DeletePathRecursivelyRemovesLinksButNotTheirTargets) {
  ASSERT_TRUE(CreateDirectory(Path(L"outside")));
  Write(L"outside\\keep.txt", "precious");
  ASSERT_TRUE(CreateDirectory(Path(L"tree")));
  Write(L"tree\\own.txt", "mine");
  LinkKind kind = CreateDirectoryLink(Path(L"tree\\link"), Path(L"outside"));
  ASSERT_NE(kind, LinkKind::kNone);
  ASSERT_EQ(CreateDirectoryLink(Path(L"top_link"), Path(L"outside")), kind);
  // Removing a link by following it would take an empty target along.
  ASSERT_TRUE(CreateDirectory(Path(L"empty_outside")));
  ASSERT_EQ(CreateDirectoryLink(Path(L"tree\\empty_link"), Path(L"empty_outside")), kind);
  // The links really lead outside, so a walk that followed one would reach the file.
  ASSERT_TRUE(PathExists(Path(L"tree\\link\\keep.txt")));

  if (kind == LinkKind::kWindows) {
    EXPECT_TRUE(DeletePathRecursively(Path(L"tree")));
    EXPECT_FALSE(PathExists(Path(L"tree")));
    // The path given may itself be a link: it goes, its target stays.
    EXPECT_TRUE(DeletePathRecursively(Path(L"top_link")));
    EXPECT_FALSE(PathExists(Path(L"top_link")));
  } else {
    // A link that can only be removed by following it is left, and said so.
    EXPECT_FALSE(DeletePathRecursively(Path(L"tree")));
    EXPECT_FALSE(PathExists(Path(L"tree\\own.txt")));
    EXPECT_TRUE(PathExists(Path(L"tree\\link")));
    EXPECT_TRUE(PathExists(Path(L"tree\\empty_link")));
    EXPECT_FALSE(DeletePathRecursively(Path(L"top_link")));
  }

  std::string contents;
  EXPECT_TRUE(ReadFileToString(Path(L"outside\\keep.txt"), &contents));
  EXPECT_EQ(contents, "precious");
  EXPECT_TRUE(DirectoryExists(Path(L"empty_outside")));

  if (kind == LinkKind::kUnix) {
    UnixTools unix_tools;
    for (const FilePath& link :
         {Path(L"tree\\link"), Path(L"tree\\empty_link"), Path(L"top_link")}) {
      EXPECT_TRUE(unix_tools.Unlink(link));
    }
  }
}

TEST_F(FileUtilTest, CreateDirectoryMakesParentsAndRefusesAFile) {
  EXPECT_TRUE(CreateDirectory(Path(L"a\\b\\c")));
  EXPECT_TRUE(DirectoryExists(Path(L"a\\b\\c")));
  EXPECT_TRUE(CreateDirectory(Path(L"a\\b\\c")));  // Already there.
  EXPECT_TRUE(IsDirectoryEmpty(Path(L"a\\b\\c")));
  EXPECT_FALSE(IsDirectoryEmpty(Path(L"a")));

  Write(L"file", "x");
  DWORD error = 0;
  EXPECT_FALSE(CreateDirectoryAndGetError(Path(L"file"), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(CreateDirectoryAndGetError(Path(L"file\\sub"), &error));
  EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(FileUtilTest, ReadFileToStringHonoursTheSizeLimit) {
  Write(L"ten", "0123456789");
  struct Case {
    size_t limit;
    bool ok;
    const char* contents;
  };
  constexpr Case kCases[] = {
      {100, true, "0123456789"}, {10, true, "0123456789"}, {9, false, "012345678"}, {0, false, ""}};
  for (const Case& c : kCases) {
    std::string contents = "stale";
    EXPECT_EQ(ReadFileToStringWithMaxSize(Path(L"ten"), &contents, c.limit), c.ok) << c.limit;
    EXPECT_EQ(contents, c.contents) << c.limit;
  }
  std::string contents = "stale";
  EXPECT_FALSE(ReadFileToString(Path(L"missing"), &contents));
  EXPECT_EQ(contents, "");
}

TEST_F(FileUtilTest, WriteAppendAndDescribe) {
  Write(L"f", "abc");
  EXPECT_TRUE(AppendToFile(Path(L"f"), "def"));
  EXPECT_FALSE(AppendToFile(Path(L"missing"), "x"));
  EXPECT_FALSE(PathExists(Path(L"missing")));
  std::string contents;
  ASSERT_TRUE(ReadFileToString(Path(L"f"), &contents));
  EXPECT_EQ(contents, "abcdef");

  FileInfo info;
  ASSERT_TRUE(GetFileInfo(Path(L"f"), &info));
  EXPECT_EQ(info.size, 6);
  EXPECT_FALSE(info.is_directory);
  auto age = std::chrono::system_clock::now() - info.last_modified;
  EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
  ASSERT_TRUE(GetFileInfo(temp_.GetPath(), &info));
  EXPECT_TRUE(info.is_directory);
  // Writing into a folder that is not there fails and creates nothing.
  EXPECT_FALSE(WriteFile(Path(L"no\\such\\file"), "x"));
}

// While held, the file can be read and copied but not written, replaced,
// renamed or deleted; a file open for writing cannot be held at all.
TEST_F(FileUtilTest, HeldFileStaysAsItIs) {
  Write(L"held", "checked");
  Write(L"other", "swapped");
  {
    const win::ScopedFileHandle held = HoldFileUnchanged(Path(L"held"));
    ASSERT_TRUE(held.is_valid());
    EXPECT_FALSE(WriteFile(Path(L"held"), "swapped"));
    EXPECT_FALSE(Move(Path(L"other"), Path(L"held")));
    EXPECT_FALSE(Move(Path(L"held"), Path(L"moved")));
    EXPECT_FALSE(DeleteFile(Path(L"held")));
    EXPECT_TRUE(CopyFile(Path(L"held"), Path(L"copy")));
    std::string contents;
    ASSERT_TRUE(ReadFileToString(Path(L"held"), &contents));
    EXPECT_EQ(contents, "checked");
  }
  EXPECT_TRUE(DeleteFile(Path(L"held")));
  EXPECT_FALSE(HoldFileUnchanged(Path(L"held")).is_valid());

  const win::ScopedFileHandle writer(::CreateFileW(Path(L"other").value().c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer.is_valid());
  EXPECT_FALSE(HoldFileUnchanged(Path(L"other")).is_valid());
}

TEST_F(FileUtilTest, CopyAndMoveReplaceTheTarget) {
  Write(L"src", "new");
  Write(L"dst", "old");
  ASSERT_TRUE(AddFileAttributes(Path(L"src"), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CopyFile(Path(L"src"), Path(L"dst")));
  // The copy can be changed even though its source is read-only.
  EXPECT_TRUE(WriteFile(Path(L"dst"), "changed"));

  ASSERT_TRUE(Move(Path(L"dst"), Path(L"moved")));
  Write(L"other", "other");
  ASSERT_TRUE(Move(Path(L"other"), Path(L"moved")));
  std::string contents;
  ASSERT_TRUE(ReadFileToString(Path(L"moved"), &contents));
  EXPECT_EQ(contents, "other");
  EXPECT_FALSE(PathExists(Path(L"other")));

  EXPECT_TRUE(DeleteFile(Path(L"src")));  // Read-only, still removed.
  EXPECT_TRUE(DeleteFile(Path(L"src")));
  ASSERT_TRUE(CreateDirectory(Path(L"dir")));
  EXPECT_FALSE(DeleteFile(Path(L"dir")));
}

TEST_F(FileUtilTest, TemporaryNamesArePathsOfTheirOwn) {
  FilePath first, second;
  ASSERT_TRUE(CreateTemporaryDirInDir(temp_.GetPath(), L"pre", &first));
  ASSERT_TRUE(CreateTemporaryDirInDir(temp_.GetPath(), L"pre", &second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(DirectoryExists(first));
  EXPECT_EQ(first.BaseName().value().substr(0, 3), L"pre");
  FilePath file;
  ASSERT_TRUE(CreateTemporaryFileInDir(first, &file));
  EXPECT_EQ(file.DirName(), first);
  EXPECT_FALSE(IsDirectoryEmpty(first));

  FilePath temp;
  ASSERT_TRUE(GetTempDir(&temp));
  EXPECT_TRUE(temp.IsAbsolute());
  EXPECT_FALSE(temp.EndsWithSeparator());
  EXPECT_TRUE(DirectoryExists(temp));
}

TEST_F(FileUtilTest, AbsoluteAndNormalizedPaths) {
  FilePath absolute = MakeAbsoluteFilePath(Path(L"a\\..\\b\\.\\c"));
  EXPECT_EQ(absolute, Path(L"b\\c"));
  EXPECT_TRUE(MakeAbsoluteFilePath(FilePath(L"relative")).IsAbsolute());

  ASSERT_TRUE(CreateDirectory(Path(L"target")));
  Write(L"target\\f.txt", "x");
  FilePath real;
  ASSERT_TRUE(NormalizeFilePath(Path(L"TARGET\\F.TXT"), &real));
  EXPECT_TRUE(FilePath::CompareEqualIgnoreCase(real.value(), Path(L"target\\f.txt").value()))
      << real.value();
  EXPECT_NE(real.value().substr(0, 4), L"\\\\?\\");
  EXPECT_FALSE(NormalizeFilePath(Path(L"missing"), &real));
}

}  // namespace
}  // namespace base
