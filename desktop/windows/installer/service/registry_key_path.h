// Registry key paths below a root ("Software\Classes\TarnaSteady"), as
// templates expand to them and as status files bring them back: parents,
// ancestors and whether a path is one the installer may act on at all.
// Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_KEY_PATH_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_KEY_PATH_H_

#include <string>
#include <string_view>

namespace installer {

// The path without its last component; empty for a key right below the root.
std::wstring_view GetParentRegistryKeyPath(std::wstring_view key_path);

// The ancestor |levels| levels up (0 is the key itself). Empty when that
// climbs to the root or past it.
std::wstring_view GetAncestorRegistryKeyPath(std::wstring_view key_path, int levels);

// Whether |key_path| names a key below a root: not empty, no empty, "." or
// ".." component (no leading, trailing or doubled backslash), no NUL, not
// longer than the registry allows, and not starting with the name of a root
// ("HKEY_LOCAL_MACHINE\...", "HKLM"), which would mean the caller took a full
// name for a relative one.
bool IsValidRegistryKeyPath(std::wstring_view key_path);

// Whether |key_path| is |ancestor| or lies below it, comparing ASCII letters
// without regard to case, as the registry does for the names we write.
bool IsRegistryKeyAtOrBelow(std::wstring_view key_path, std::wstring_view ancestor);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_KEY_PATH_H_
