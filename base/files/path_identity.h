// The one text that every spelling of a path shares, for names derived from a
// folder (kernel objects, mailslots): two installers into one folder must meet
// on the same names however each was told the folder.
#ifndef BASE_FILES_PATH_IDENTITY_H_
#define BASE_FILES_PATH_IDENTITY_H_

#include <string>

#include "base/files/file_path.h"

namespace base {

// |path| as a full path ("." and ".." resolved, '/' read as '\'), with its
// existing part in long names (an 8.3 name becomes the name it stands for),
// repeated separators collapsed and trailing ones removed, then upper-cased
// the way the file system compares names: one UTF-16 unit at a time with the
// invariant locale's table, never by the user's language rules (a Turkish
// user's "i" is still "I"). The part that does not exist yet is kept as
// typed, so the text stays the same once it has been created.
//
// A key, not a path to open: a drive's root comes out as "C:".
std::wstring PathIdentity(const FilePath& path);

}  // namespace base

#endif  // BASE_FILES_PATH_IDENTITY_H_
