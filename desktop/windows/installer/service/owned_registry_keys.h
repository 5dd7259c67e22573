// What of the registry an installation may take back. A status file is data
// from the disk, so its registry records are only a list of candidates: a
// record counts where it names a key or value that the installation's own
// registry rows (the registration table and the default-browser rows)
// write for that installation. Of those, an installation owns outright, and
// so may delete with everything below them, its ProgID's class and
// Start-menu client keys, its document type, its application and App Paths
// entries, and its uninstall entries, which it knows by what they hold: an
// uninstall command that leads into the installation. Everything else it
// writes into (the roots, Software, Classes, the Uninstall key itself, the
// file types of other programs) is shared with the rest of the system; of
// those only values that still hold what the installation wrote are
// removed. Reads the registry; the thread of the resolver.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

class PlaceholderResolver;

// Whether the uninstall entry |key_path| under |root| (in the 32-bit view)
// belongs to the installation in |folder|: its UninstallString runs a
// program inside that folder.
bool IsUninstallEntryOf(HKEY root, std::wstring_view key_path, const base::FilePath& folder);

// Whether |key_path| under |root| is, or lies below, a key the installation
// owns. The names come from |resolver| ({ProgID}, {Executable},
// {InstallFolder}). ASCII letters compare without regard to case.
bool IsOwnedRegistryKey(HKEY root, std::wstring_view key_path, PlaceholderResolver* resolver);

// The installation's registry rows, expanded for the installation that
// |resolver| describes.
class InstallationRegistryRows {
 public:
  // The rows are expanded with |resolver| at construction.
  explicit InstallationRegistryRows(PlaceholderResolver* resolver);
  ~InstallationRegistryRows();

  // Whether a row writes the key |key_path| (or a value in it) under |root|.
  bool WritesKey(HKEY root, std::wstring_view key_path) const;

  // Whether a row writes the value |name| of |key_path| under |root| (in
  // |view|), and the value still holds that row's type and data: what
  // another program or the user wrote over it since is theirs. In an
  // uninstall entry of this installation every value is its own.
  bool HoldsOwnValue(HKEY root, std::wstring_view key_path, REGSAM view,
                     std::wstring_view name) const;

 private:
  struct Row {
    // Empty for the rows of the uninstall entry, which is known by content.
    std::wstring key;
    std::wstring value_name;
    int type;
    // None where the installation finds the data at run time.
    std::optional<std::string> data;
  };

  bool IsOwnUninstallEntry(HKEY root, std::wstring_view key_path) const;

  const base::FilePath folder_;
  std::vector<Row> rows_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_
