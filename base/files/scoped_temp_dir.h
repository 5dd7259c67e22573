// Owns a folder made for temporary work and removes it, with everything in
// it, when it goes out of scope. One thread at a time.
#ifndef BASE_FILES_SCOPED_TEMP_DIR_H_
#define BASE_FILES_SCOPED_TEMP_DIR_H_

#include "base/files/file_path.h"

namespace base {

class ScopedTempDir {
 public:
  ScopedTempDir() = default;
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  // A new folder with a unique name in the user's temporary folder.
  [[nodiscard]] bool CreateUniqueTempDir();
  // Takes ownership of an existing folder, creating it when missing.
  [[nodiscard]] bool Set(const FilePath& path);

  // Removes the folder now. False when something in it stayed; the folder is
  // then still owned, so that the destructor tries again.
  bool Delete();
  // Gives up ownership: the folder stays.
  FilePath Take();

  const FilePath& GetPath() const { return path_; }
  bool IsValid() const { return !path_.empty(); }

 private:
  FilePath path_;
};

}  // namespace base

#endif  // BASE_FILES_SCOPED_TEMP_DIR_H_
