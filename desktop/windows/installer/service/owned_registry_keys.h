// Which registry keys an installation owns outright, and so may delete with
// everything below them: its ProgID's class and Start-menu client keys, its
// document type, its application and App Paths entries, and its uninstall
// entries. Everything else it writes into (the roots, Software, Classes,
// the Uninstall key itself, the file types of other programs) is shared
// with the rest of the system; of those only recorded values are removed.
// Stateless; the thread of the resolver.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_

#include <string_view>

namespace installer {

class PlaceholderResolver;

// Whether |key_path| is, or lies below, a key the installation owns. The
// names come from |resolver| ({ProgID}, {Executable}, {Product}). ASCII
// letters compare without regard to case.
bool IsOwnedRegistryKey(std::wstring_view key_path, PlaceholderResolver* resolver);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_OWNED_REGISTRY_KEYS_H_
