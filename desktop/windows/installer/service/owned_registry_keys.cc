#include "desktop/windows/installer/service/owned_registry_keys.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/command_line.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "desktop/windows/installer/service/win32_path.h"

namespace installer {

namespace {

struct OwnedKey {
  // The shared key the owned one lies in.
  const wchar_t* parent;
  // A template of the owned key's name.
  const wchar_t* name;
};

constexpr OwnedKey kOwnedKeys[] = {
    {L"Software\\Classes", L"{ProgID}"},
    {L"Software\\Classes", L".tkx"},
    {L"Software\\Classes\\Applications", L"{Executable}"},
    {L"Software\\Clients\\StartMenuInternet", L"{ProgID}"},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", L"{Executable}"},
};
static_assert(std::ranges::all_of(kOwnedKeys, [](const OwnedKey& owned) {
  return HoldsOnlyKnownPlaceholders(owned.name);
}));

// The first component of |path|.
std::wstring_view FirstComponent(std::wstring_view path) {
  return path.substr(0, path.find(L'\\'));
}

// The part of |key_path| below |parent|; none when it is not below it.
std::optional<std::wstring_view> BelowKey(std::wstring_view key_path, std::wstring_view parent) {
  if (key_path.size() <= parent.size() || !IsRegistryKeyAtOrBelow(key_path, parent))
    return std::nullopt;
  return key_path.substr(parent.size() + 1);
}

base::FilePath GetInstallFolder(PlaceholderResolver* resolver) {
  return base::FilePath(resolver->Resolve(GetPlaceholderName(Placeholder::kInstallFolder)));
}

// An entry right below the Uninstall key: the key that the uninstall rows
// write.
std::wstring_view GetUninstallEntryOf(std::wstring_view key_path) {
  const std::optional<std::wstring_view> below = BelowKey(key_path, GetUninstallRegistryKey());
  if (!below) return {};
  return key_path.substr(0, key_path.size() - below->size() + FirstComponent(*below).size());
}

// Expands the default-browser rows for one extension or protocol, and
// everything else as the installation's own resolver does.
class AssociationRowResolver : public PlaceholderValueResolver {
 public:
  AssociationRowResolver(PlaceholderResolver* installation, const std::wstring& name)
      : installation_(installation), name_(name) {}

  std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override { return nullptr; }

 private:
  std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) override {
    if (placeholder == Placeholder::kProtocol || placeholder == Placeholder::kExtension)
      return name_;
    return installation_->Resolve(GetPlaceholderName(placeholder));
  }

  PlaceholderResolver* const installation_;
  const std::wstring& name_;
};

// What |row| gives, in the text form a status records it in.
std::string FormatRowData(const RegistryEntry& entry) {
  const std::vector<uint8_t> data = entry.GetData();
  return FormatRegistryData(entry.row().type, data.data(), data.size());
}

}  // namespace

bool IsUninstallEntryOf(HKEY root, std::wstring_view key_path, const base::FilePath& folder) {
  if (folder.empty()) return false;
  base::win::RegKey key;
  std::wstring command;
  if (key.Open(root, std::wstring(key_path).c_str(), KEY_QUERY_VALUE | KEY_WOW64_32KEY) !=
          ERROR_SUCCESS ||
      key.ReadValue(kUninstallStringValue, &command) != ERROR_SUCCESS) {
    return false;
  }
  const base::FilePath program = base::CommandLine::FromString(command).GetProgram();
  return !program.ReferencesParent() && IsParentFolderIgnoringCase(folder, program);
}

bool IsOwnedRegistryKey(HKEY root, std::wstring_view key_path, PlaceholderResolver* resolver) {
  if (!IsValidRegistryKeyPath(key_path)) return false;
  const std::wstring_view entry = GetUninstallEntryOf(key_path);
  if (!entry.empty()) return IsUninstallEntryOf(root, entry, GetInstallFolder(resolver));
  for (const OwnedKey& owned : kOwnedKeys) {
    const std::optional<std::wstring_view> below = BelowKey(key_path, owned.parent);
    if (!below) continue;
    const std::wstring expected = ExpandRegistryPlaceholders(owned.name, resolver);
    if (!expected.empty() && base::EqualsCaseInsensitiveASCII(FirstComponent(*below), expected))
      return true;
  }
  return false;
}

InstallationRegistryRows::InstallationRegistryRows(PlaceholderResolver* resolver)
    : folder_(GetInstallFolder(resolver)) {
  auto add = [this](const RegistryEntry& entry, bool any_data = false) {
    if (entry.row().type < REG_NONE) return;  // Deletions leave nothing to take back.
    Row row{{}, {}, entry.row().type, std::nullopt};
    if (!any_data) row.data = FormatRowData(entry);
    if (std::wstring_view(entry.row().key) != kUninstallKeyTemplate)
      row.key = entry.ExpandPlaceholders(entry.row().key);
    row.value_name = entry.ExpandPlaceholders(entry.row().value_name);
    rows_.push_back(std::move(row));
  };
  for (const RegistryEntryTemplate& row : GetRegistryEntryTable())
    add(RegistryEntry(row, resolver));
  add(RegistryEntry(kHideFromProgramsAndFeaturesEntry, resolver));
  for (const AssociationRow& association : GetAssociationRows()) {
    AssociationRowResolver row_resolver(resolver, association.name);
    add(RegistryEntry(*association.row, &row_resolver), association.any_data);
  }
}

InstallationRegistryRows::~InstallationRegistryRows() = default;

bool InstallationRegistryRows::IsOwnUninstallEntry(HKEY root, std::wstring_view key_path) const {
  return GetUninstallEntryOf(key_path) == key_path && IsUninstallEntryOf(root, key_path, folder_);
}

bool InstallationRegistryRows::WritesKey(HKEY root, std::wstring_view key_path) const {
  if (!IsValidRegistryKeyPath(key_path)) return false;
  if (IsOwnUninstallEntry(root, key_path)) return true;
  for (const Row& row : rows_) {
    if (!row.key.empty() && base::EqualsCaseInsensitiveASCII(row.key, key_path)) return true;
  }
  return false;
}

bool InstallationRegistryRows::HoldsOwnValue(HKEY root, std::wstring_view key_path, REGSAM view,
                                             std::wstring_view name) const {
  if (IsOwnUninstallEntry(root, key_path)) return true;
  base::win::RegKey key;
  std::vector<uint8_t> data;
  DWORD type = REG_NONE;
  if (key.Open(root, std::wstring(key_path).c_str(), KEY_QUERY_VALUE | view) != ERROR_SUCCESS ||
      key.ReadValue(std::wstring(name).c_str(), &data, &type) != ERROR_SUCCESS) {
    return false;
  }
  const std::string present = FormatRegistryData(static_cast<int>(type), data.data(), data.size());
  for (const Row& row : rows_) {
    if (!row.key.empty() && base::EqualsCaseInsensitiveASCII(row.key, key_path) &&
        base::EqualsCaseInsensitiveASCII(row.value_name, name) &&
        row.type == static_cast<int>(type) && (!row.data || *row.data == present)) {
      return true;
    }
  }
  return false;
}

}  // namespace installer
