// The one rule for names that come from outside (archive items, list files,
// status files, downloaded manifests) and are joined to a folder of ours:
// such a name may only ever reach below that folder. Pure text; nothing here
// touches the disk.
#ifndef BASE_FILES_CONTAINED_PATH_H_
#define BASE_FILES_CONTAINED_PATH_H_

#include <string_view>

namespace base {

// Whether the empty name, which means the folder itself, is acceptable.
enum class EmptyRelativePath { kRefuse, kAllow };

// True when |relative| names an entry strictly inside the folder it is
// relative to. '\' and '/' both separate components. Refused:
//  - a rooted or absolute name ("\x", "\\server\share", "C:\x"), or one with
//    a colon anywhere (a drive prefix "C:x" or an NTFS stream "a:stream");
//  - a component that is empty or ends in a dot or a blank (".", "..",
//    "...", ". ", "a.", "a "), which Windows folds into another name ("."
//    or "..", or "a" beside it); so a leading, doubled or trailing separator
//    is refused too;
//  - a component that Windows maps to a device (CON, NUL, CLOCK$, CONIN$,
//    COM1, COM with a superscript one, "nul.txt");
//  - control characters and the wildcard and redirection characters <>"|?*,
//    which never name a file and would otherwise be read as something else.
// The empty name is refused unless |empty| is kAllow, for callers where an
// empty sub-folder means the folder itself.
bool IsContainedRelativePath(std::wstring_view relative,
                             EmptyRelativePath empty = EmptyRelativePath::kRefuse);

// True when |name| is a file that Windows reads when it loads the program
// |program| from beside it, both relative to one folder and contained as
// above: "<program>.local" (or anything in a folder of that name),
// "<program>.manifest" or "<program>.config", in any case. Such a file
// changes what the program loads or the rights it runs with, so a name from
// outside must never be one for a program of ours.
bool SteersLoadingOf(std::wstring_view name, std::wstring_view program);

}  // namespace base

#endif  // BASE_FILES_CONTAINED_PATH_H_
