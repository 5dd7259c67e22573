// One registry row of the browser's registration with Windows: a template
// whose key, value name and text may hold {Placeholder} names, bound to the
// resolver that fills them in for the installation at hand. An entry turns
// its row into the transaction operation that writes it, when the row
// applies to this root, system and build, and records the value written in
// the status being built. Used on one thread, the one running the
// transaction.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/win/windows_version.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"

namespace installer {

class Operation;

// Row types besides the REG_ types REG_NONE to REG_DWORD.
inline constexpr int kRegDeleteKey = -2;
inline constexpr int kRegDeleteValue = -1;

// The clean-up depth of the values that make the browser the handler of
// other programs' file types and protocols: they stand for the user's choice
// of a default browser, which an upgrade keeps and only an uninstallation
// takes back.
inline constexpr int kCleanValuesAtUninstallOnly = -1;

// The root a row is limited to.
enum class RegistryRowRoot {
  kAny,
  kCurrentUser,
  kLocalMachine,
};

// The data of a row, by its type: |text| for REG_SZ and REG_EXPAND_SZ (a
// template; null is empty text), |bytes| for REG_BINARY (its characters are
// the value, without the terminating NUL), |number| for REG_DWORD.
struct RegistryRowData {
  const wchar_t* text = nullptr;
  const char* bytes = nullptr;
  DWORD number = 0;
};

struct RegistryEntryTemplate {
  // Below the root.
  const wchar_t* key;
  // Null names the key's default value.
  const wchar_t* value_name = nullptr;
  // kRegDeleteKey, kRegDeleteValue or a REG_ type up to REG_DWORD.
  int type;
  RegistryRowData data = {};
  base::win::Version min_windows_version = base::win::VERSION_XP;
  RegistryRowRoot root = RegistryRowRoot::kAny;
  // The lowest release stream the row is written for; 0 for every build.
  int min_stream = 0;
  // How much an uninstallation removes: 0 only the recorded values; n > 0
  // the key's ancestor n - 1 levels up, with everything below it;
  // kCleanValuesAtUninstallOnly the recorded values, but never in an upgrade.
  int clean = 0;
  // 0 or KEY_WOW64_32KEY.
  REGSAM view = 0;
  // A row of the browser's ProgID class, which the registration writes again
  // on its own when the browser is made the default.
  bool browser_class = false;
};

// Whether the key, value name and text of a row, or of every row, hold only
// names of the placeholder table.
constexpr bool HoldsOnlyKnownPlaceholders(const RegistryEntryTemplate& row) {
  return HoldsOnlyKnownPlaceholders(row.key) && HoldsOnlyKnownPlaceholders(row.value_name) &&
         HoldsOnlyKnownPlaceholders(row.data.text);
}
constexpr bool HoldsOnlyKnownPlaceholders(std::span<const RegistryEntryTemplate> rows) {
  for (const RegistryEntryTemplate& row : rows) {
    if (!HoldsOnlyKnownPlaceholders(row)) return false;
  }
  return true;
}

// Expands every {name} of |text| once, left to right: what the resolver
// gives for a name is put in as it is and never scanned again, so values
// that hold braces (a folder named "C:\{x}") stay whole. A "{" without a
// "}" after it leaves the rest of the text unchanged.
std::wstring ExpandRegistryPlaceholders(const wchar_t* text, PlaceholderResolver* resolver);

class RegistryEntry {
 public:
  // |resolver| must outlive the entry.
  RegistryEntry(const RegistryEntryTemplate& row, PlaceholderResolver* resolver);

  // Whether the row is written under |root| on |version| for a build of
  // release stream |stream|.
  bool AppliesTo(HKEY root, base::win::Version version, int stream) const;

  // The operation that writes the row under |root| on this system and
  // build, into |operation|; none there when the row does not apply. A value
  // row is recorded in the resolver's registry records, when it has them.
  // False, with no operation, for a row of an unknown type or whose key
  // does not expand to a usable key path.
  bool CreateOperation(HKEY root, std::unique_ptr<Operation>* operation) const;

  // The bytes the row writes: expanded text with its terminating NUL (none
  // for empty text), the binary string, or the DWORD; none for other types.
  std::vector<uint8_t> GetData() const;

  const RegistryEntryTemplate& row() const { return row_; }

  std::wstring ExpandPlaceholders(const wchar_t* text) const;
  void ExpandKeyAndValueName(std::wstring* key, std::wstring* value_name) const;

 private:
  const RegistryEntryTemplate row_;
  PlaceholderResolver* const resolver_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_REGISTRY_ENTRY_H_
