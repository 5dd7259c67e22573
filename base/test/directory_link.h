// Links to folders for tests of code that must not follow them. Windows
// makes junctions; Wine makes none, but shows a Unix symbolic link to a
// folder as one, and its delete calls follow such a link to its target.
#ifndef BASE_TEST_DIRECTORY_LINK_H_
#define BASE_TEST_DIRECTORY_LINK_H_

#include "base/files/file_path.h"

namespace base::test {

enum class LinkKind { kNone, kWindows, kUnix };

// Makes |link| lead to the folder |target|: a junction where the file system
// allows one, else a directory symbolic link, else a Unix link. Some systems
// report success for a link they did not make, so the result is checked on
// disk.
LinkKind CreateDirectoryLink(const FilePath& link, const FilePath& target);

// Removes a link of |kind| that CreateDirectoryLink made, leaving its target.
bool RemoveDirectoryLink(const FilePath& link, LinkKind kind);

}  // namespace base::test

#endif  // BASE_TEST_DIRECTORY_LINK_H_
