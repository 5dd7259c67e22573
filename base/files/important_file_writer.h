// Replaces a file's contents all at once, so that a crash, a full disk or a
// locked target never leaves a half-written file behind: readers see either
// the old contents or the new. Any thread; the caller serialises writes to
// one path.
#ifndef BASE_FILES_IMPORTANT_FILE_WRITER_H_
#define BASE_FILES_IMPORTANT_FILE_WRITER_H_

#include <string_view>

#include "base/files/file_path.h"

namespace base {

// Writes |data| to a temporary file in the folder of |path|, flushes it to
// disk and moves it over |path|. On any failure the old file is untouched,
// the temporary is removed and the result is false.
bool WriteFileAtomically(const FilePath& path, std::string_view data);

}  // namespace base

#endif  // BASE_FILES_IMPORTANT_FILE_WRITER_H_
