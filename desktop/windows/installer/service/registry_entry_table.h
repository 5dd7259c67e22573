// The browser's registration with Windows as data: the ProgID with its icon
// and open command, the file and URL associations, the application and App
// Paths entries, the compatibility flag, the Start-menu internet client with
// its capabilities, and the uninstall entry. Constant; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_TABLE_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_TABLE_H_

#include <span>

#include "base/strings/wide_literal.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/registry_entry.h"

namespace installer {

// The key template of the rows that make up the uninstall entry.
inline constexpr wchar_t kUninstallKeyTemplate[] = L"{Uninstall}";
// The uninstall entry's values that are read back to tell whose it is.
inline constexpr wchar_t kUninstallDisplayNameValue[] = L"DisplayName";
inline constexpr wchar_t kUninstallLocationValue[] = L"InstallLocation";
inline constexpr wchar_t kUninstallPublisherValue[] = L"Publisher";
inline constexpr wchar_t kUninstallStringValue[] = L"UninstallString";

// The starter as the rows name it. They have always written it capitalised,
// and what they write stays as the registry has it (Windows compares file
// names without case).
inline constexpr auto kRegisteredStarterName = base::CapitalizeFirstASCII(kStarterFileName);
// "{InstallFolder}\Starter.exe"
inline constexpr auto kRegisteredStarterPath =
    base::JoinWideLiterals(L"{InstallFolder}\\", kRegisteredStarterName.chars);
// The starter's icon: its path and the icon's index, unquoted.
inline constexpr auto kRegisteredStarterIcon =
    base::JoinWideLiterals(kRegisteredStarterPath.chars, L",0");
// The starter's path in double quotes, followed by |kTail|: the arguments of
// a command, or an icon's index.
template <base::WideLiteral kTail>
inline constexpr auto kQuotedStarter = base::JoinWideLiterals(L"\"", kRegisteredStarterPath.chars,
                                                              L"\"", kTail.chars);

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
