// The browser's registration with Windows as data: the ProgID with its icon
// and open command, the file and URL associations, the application and App
// Paths entries, the compatibility flag, the Start-menu internet client with
// its capabilities, and the uninstall entry. Constant; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_TABLE_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_TABLE_H_

#include <span>

#include "desktop/windows/installer/service/registry_entry.h"

namespace installer {

// The key template of the rows that make up the uninstall entry.
inline constexpr wchar_t kUninstallKeyTemplate[] = L"{Uninstall}";

std::span<const RegistryEntryTemplate> GetRegistryEntryTable();

// The ProgID class with its icon and open command: the table's first rows,
// which the browser's registration writes again on its own when it is made
// the default.
std::span<const RegistryEntryTemplate> GetBrowserClassRows();

// Hides the uninstall entry from the list of installed programs; added to
// the table where the feature that asks for it is on.
extern const RegistryEntryTemplate kHideFromProgramsAndFeaturesEntry;

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_TABLE_H_
