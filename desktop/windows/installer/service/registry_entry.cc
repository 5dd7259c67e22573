#include "desktop/windows/installer/service/registry_entry.h"

#include <cstring>
#include <vector>

#include "base/logging.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"
#include "desktop/windows/installer/service/transactions/delete_reg_key_operation.h"

namespace installer {

static_assert(kRegDeleteValue == ChangeRegValueOperation::kDeleteValue);
static_assert(kRegDeleteValue == kDeletedRegistryValueType);

namespace {

bool IsRootOf(RegistryRowRoot row_root, HKEY root) {
  switch (row_root) {
    case RegistryRowRoot::kAny:
      return true;
    case RegistryRowRoot::kCurrentUser:
      return root == HKEY_CURRENT_USER;
    case RegistryRowRoot::kLocalMachine:
      return root == HKEY_LOCAL_MACHINE;
  }
  return false;
}

// Text is written with its terminating NUL; empty text as no bytes at all.
std::vector<uint8_t> TextData(const std::wstring& text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.c_str());
  return std::vector<uint8_t>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

std::vector<uint8_t> DwordData(DWORD number) {
  std::vector<uint8_t> data(sizeof(number));
  std::memcpy(data.data(), &number, sizeof(number));
  return data;
}

}  // namespace

std::wstring ExpandRegistryPlaceholders(const wchar_t* text, PlaceholderResolver* resolver) {
  const std::wstring_view source = text ? text : L"";
  std::wstring expanded;
  size_t position = 0;
  while (position < source.size()) {
    const size_t open = source.find(L'{', position);
    const size_t close = open == std::wstring_view::npos ? open : source.find(L'}', open + 1);
    if (close == std::wstring_view::npos) break;
    expanded.append(source.substr(position, open - position));
    expanded.append(resolver->Resolve(source.substr(open + 1, close - open - 1)));
    position = close + 1;
  }
  if (position < source.size()) expanded.append(source.substr(position));
  return expanded;
}

RegistryEntry::RegistryEntry(const RegistryEntryTemplate& row, PlaceholderResolver* resolver)
    : row_(row), resolver_(resolver) {}

bool RegistryEntry::AppliesTo(HKEY root, base::win::Version version, int stream) const {
  return version >= row_.min_windows_version && IsRootOf(row_.root, root) &&
         stream >= row_.min_stream;
}

bool RegistryEntry::CreateOperation(HKEY root, std::unique_ptr<Operation>* operation) const {
  operation->reset();
  if (!AppliesTo(root, base::win::OSInfo::GetInstance().version(), branding::GetChannel()))
    return true;
  if (row_.type < kRegDeleteKey || row_.type > REG_DWORD) return false;

  std::wstring key;
  std::wstring value_name;
  ExpandKeyAndValueName(&key, &value_name);
  // A placeholder that came out empty must not turn a row into a change of
  // the root itself, or of a key the row never meant.
  if (!IsValidRegistryKeyPath(key)) {
    LOG(ERROR) << "Registry row " << row_.key << " expands to the unusable key path '" << key
               << "'";
    return false;
  }

  if (row_.type == kRegDeleteKey) {
    *operation = std::make_unique<DeleteRegKeyOperation>(root, key, row_.view);
    return true;
  }

  const std::vector<uint8_t> data = GetData();
  const DWORD size = static_cast<DWORD>(data.size());
  *operation = std::make_unique<ChangeRegValueOperation>(root, key, value_name, data.data(),
                                                         row_.type, size, row_.view);
  if (std::vector<RegistryKeyRecord>* records = resolver_->GetRegistryRecords(root))
    AddStatusRegistryValue(records, key, value_name, data.data(), size, row_.type, row_.clean);
  return true;
}

std::vector<uint8_t> RegistryEntry::GetData() const {
  switch (row_.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return TextData(ExpandPlaceholders(row_.data.text));
    case REG_BINARY: {
      if (!row_.data.bytes) return {};
      const auto* bytes = reinterpret_cast<const uint8_t*>(row_.data.bytes);
      return std::vector<uint8_t>(bytes, bytes + std::strlen(row_.data.bytes));
    }
    case REG_DWORD:
      return DwordData(row_.data.number);
    default:  // Deleting a value and REG_NONE carry no data.
      return {};
  }
}

std::wstring RegistryEntry::ExpandPlaceholders(const wchar_t* text) const {
  return ExpandRegistryPlaceholders(text, resolver_);
}

void RegistryEntry::ExpandKeyAndValueName(std::wstring* key, std::wstring* value_name) const {
  *key = ExpandPlaceholders(row_.key);
  *value_name = ExpandPlaceholders(row_.value_name);
}

}  // namespace installer
