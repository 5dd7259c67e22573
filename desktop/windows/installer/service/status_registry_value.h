// Recording the registry values a run writes into the status it builds, so
// that a later uninstallation knows exactly what to remove. Called on the
// engine's sequence while registry recording is on.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_STATUS_REGISTRY_VALUE_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_STATUS_REGISTRY_VALUE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

// A row that deletes a value passes this instead of a registry type.
inline constexpr int kDeletedRegistryValueType = -1;

// "REG_SZ" for REG_SZ and so on; empty for a number outside the types.
std::string GetRegistryTypeName(int type);

// The text a status keeps for |size| bytes of data of |type|: strings in
// UTF-8, a DWORD as eight hexadecimal digits, binary data as comma-separated
// hexadecimal bytes, anything else as empty text.
std::string FormatRegistryData(int type, const uint8_t* data, size_t size);

// Appends one value under |key_path| to |keys| (the status's HKLM or HKCU
// list). Keys are matched without regard to ASCII case, latest first, and a
// matched key keeps the deeper of the two clean-up depths. Values are never
// merged: writing one twice records it twice. A deleted value is not
// recorded.
void AddStatusRegistryValue(std::vector<RegistryKeyRecord>* keys, std::wstring_view key_path,
                            std::wstring_view value_name, const uint8_t* data, size_t size,
                            int type, int clean);

// Adds the values of |key| to its record in |keys| (matched as above, or
// appended): a value of the same name (ASCII case ignored) takes the new
// type and data, so that a value written again is recorded once.
void MergeStatusRegistryKey(std::vector<RegistryKeyRecord>* keys, const RegistryKeyRecord& key);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_STATUS_REGISTRY_VALUE_H_
