// File-system operations on paths, thin over Win32. Every function may be
// called from any thread; none keeps state. A function that returns bool
// leaves GetLastError() as the failing call set it, unless it says otherwise.
#ifndef BASE_FILES_FILE_UTIL_H_
#define BASE_FILES_FILE_UTIL_H_

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace base {

// Times as the file system keeps them, on the system clock.
using FileTime = std::chrono::system_clock::time_point;
FileTime FileTimeFromFILETIME(const FILETIME& file_time);

struct FileInfo {
  int64_t size = 0;
  bool is_directory = false;
  // True for a junction, a symbolic link or another reparse point; then the
  // other fields describe the link itself, not its target.
  bool is_reparse_point = false;
  FileTime creation_time;
  FileTime last_modified;
  FileTime last_accessed;
};

bool PathExists(const FilePath& path);
bool DirectoryExists(const FilePath& path);
// True when |path| is a directory holding nothing; false when it holds an
// entry or cannot be listed.
bool IsDirectoryEmpty(const FilePath& path);

// Creates |path| and any missing parents. True when the directory exists
// afterwards, whether or not it was created here; |error| (may be null) gets
// the Win32 code of the step that failed.
bool CreateDirectoryAndGetError(const FilePath& path, DWORD* error);
bool CreateDirectory(const FilePath& path);

// Copies a file, replacing |to| (a link there as the link itself) when it
// exists. Attributes are copied too, except read-only, so that the copy can
// be changed and removed.
bool CopyFile(const FilePath& from, const FilePath& to);
// Renames a file or folder, replacing a file (or a link, as itself) at |to|.
// A file is copied and then removed when |to| is on another volume; a folder
// cannot be. A link at |from| is refused unless it moves as itself.
bool Move(const FilePath& from, const FilePath& to);

// Every removal and rename here goes through base/files/own_entry.h: the
// entry is opened as itself and checked to be what |path| names, and a link
// is removed as the link itself (or left, with a log line), never followed.

// Removes a file, clearing its read-only attribute first. True when nothing
// is left at |path|, including when nothing was there. A folder is refused.
bool DeleteFile(const FilePath& path);
// Removes |path| when it is an empty folder; a link there is removed as the
// link itself, or left. True when nothing is left at |path|; false for a
// folder that holds anything, or a file.
bool DeleteEmptyFolder(const FilePath& path);
// Removes |path| and, for a real folder, everything below it. A junction or
// symbolic link is removed as the link itself: the walk never enters it, so
// nothing outside |path| is touched. Goes on past an entry that cannot be
// removed and returns false at the end; true when nothing is left at |path|.
bool DeletePathRecursively(const FilePath& path);

// Reads the whole file. With |max_size|, a file larger than that is refused
// (false, |contents| holding the first |max_size| bytes). |contents| may be
// null to check that the file is readable and within the limit.
bool ReadFileToString(const FilePath& path, std::string* contents);
bool ReadFileToStringWithMaxSize(const FilePath& path, std::string* contents, size_t max_size);

// Creates or truncates |path| and writes |data|; a link at |path| is removed
// as the link first, never written through. True only when every byte was
// written. This is not atomic: see important_file_writer.h for that.
bool WriteFile(const FilePath& path, std::string_view data);
// Appends |data| to an existing file. True only when every byte was written.
bool AppendToFile(const FilePath& path, std::string_view data);

// Opens an existing file for reading so that nobody can write, rename or
// delete it for as long as the handle is open; others may still read and
// run it. What is checked while held is what is later read or started.
// Invalid when the file cannot be opened so (also while someone has it open
// for writing).
win::ScopedFileHandle HoldFileUnchanged(const FilePath& path);

// Whether two open files (opened for reading) hold the same bytes, read
// from their starts; both are left at an unknown position.
bool ContentsEqual(HANDLE first, HANDLE second);

bool GetFileSize(const FilePath& path, int64_t* size);
// Describes the file or folder itself; a reparse point is not followed.
bool GetFileInfo(const FilePath& path, FileInfo* info);

// Adds or removes FILE_ATTRIBUTE_* bits, keeping the others.
bool AddFileAttributes(const FilePath& path, DWORD attributes);
bool RemoveFileAttributes(const FilePath& path, DWORD attributes);

// The user's temporary folder (GetTempPathW), without its trailing separator.
bool GetTempDir(FilePath* path);
// Creates a new, empty file in |dir| with a unique name.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);
// Creates a new folder with a unique name, starting with |prefix|, in |dir|.
bool CreateTemporaryDirInDir(const FilePath& dir, std::wstring_view prefix, FilePath* new_dir);
// The same in the temporary folder.
bool CreateNewTempDirectory(std::wstring_view prefix, FilePath* new_dir);

// |path| made absolute against the current folder, with "." and ".."
// resolved as text. The path need not exist. Empty on failure.
FilePath MakeAbsoluteFilePath(const FilePath& path);
// The final path of an existing file or folder, with junctions and links
// resolved and names in their stored case, without the "\\?\" prefix.
bool NormalizeFilePath(const FilePath& path, FilePath* real_path);
// The same for the file or folder that |file| is open on.
bool GetPathOfHandle(HANDLE file, FilePath* path);

}  // namespace base

#endif  // BASE_FILES_FILE_UTIL_H_
