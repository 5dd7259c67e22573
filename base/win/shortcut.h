// Shell shortcuts (.lnk files): creating or updating one, and reading where
// one points. The calling thread must have COM initialised (an STA).
#ifndef BASE_WIN_SHORTCUT_H_
#define BASE_WIN_SHORTCUT_H_

#include <optional>
#include <string>

#include "base/files/file_path.h"

namespace base::win {

enum class ShortcutOperation {
  // Writes a new shortcut, replacing any file at the path.
  kCreateAlways,
  // Writes the shortcut anew only where one exists already.
  kReplaceExisting,
  // Changes only the given properties of an existing shortcut.
  kUpdateExisting,
};

// Each property that is set is written; one left unset keeps what an
// updated shortcut had (or stays empty on a new one).
struct ShortcutProperties {
  std::optional<FilePath> target;
  std::optional<FilePath> working_dir;
  std::optional<std::wstring> arguments;
  std::optional<std::wstring> description;
  std::optional<FilePath> icon;
  int icon_index = 0;  // Used with |icon|.
  // The application user model id that groups the shortcut's windows on the
  // taskbar.
  std::optional<std::wstring> app_id;
};

bool CreateOrUpdateShortcutLink(const FilePath& shortcut_path, const ShortcutProperties& properties,
                                ShortcutOperation operation);

// What a shortcut holds. A property the system cannot read back (some
// systems cannot return the app id) is left unset, and the others are still
// given.
bool ResolveShortcutProperties(const FilePath& shortcut_path, ShortcutProperties* properties);
// The target and arguments of a shortcut; |args| may be null.
bool ResolveShortcut(const FilePath& shortcut_path, FilePath* target_path, std::wstring* args);

}  // namespace base::win

#endif  // BASE_WIN_SHORTCUT_H_
