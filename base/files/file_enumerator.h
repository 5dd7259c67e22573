// Walks the entries of a folder, optionally its sub-folders too, and yields
// those that match a wildcard pattern. A junction or symbolic link is listed
// but never entered, so a walk stays inside the folder it was given. One
// thread at a time.
#ifndef BASE_FILES_FILE_ENUMERATOR_H_
#define BASE_FILES_FILE_ENUMERATOR_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/win/scoped_handle.h"

namespace base {

class FileEnumerator {
 public:
  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
  };

  // What the directory listing said about the current entry.
  class FileInfo {
   public:
    bool IsDirectory() const { return (find_data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); }
    bool IsReparsePoint() const {
      return (find_data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    FileTime GetLastModifiedTime() const;

   private:
    friend class FileEnumerator;
    WIN32_FIND_DATAW find_data_ = {};
  };

  // |file_type| is a mask of FileType. |pattern| ("*", "*.dll", "setup?.exe")
  // is matched against each entry's name, without case; a recursive walk
  // enters every sub-folder whatever its name.
  FileEnumerator(const FilePath& root_path, bool recursive, int file_type,
                 std::wstring pattern = L"*");
  FileEnumerator(const FileEnumerator&) = delete;
  FileEnumerator& operator=(const FileEnumerator&) = delete;
  ~FileEnumerator();

  // The next matching path, or an empty path when the walk is over.
  FilePath Next();
  // Describes the entry that Next() returned last.
  const FileInfo& GetInfo() const { return info_; }

 private:
  // Moves to the next entry of the folder being listed, opening the next
  // pending folder when this one is done. False at the end of the walk.
  bool Advance();
  bool Matches() const;

  const bool recursive_;
  const int file_type_;
  const std::wstring pattern_;
  FileInfo info_;
  FilePath current_dir_;
  std::vector<FilePath> pending_dirs_;
  win::ScopedFindHandle find_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_ENUMERATOR_H_
