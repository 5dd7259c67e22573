#include "base/win/registry.h"

#include <cstring>
#include <utility>

#include "base/win/newer_windows_functions.h"

namespace base::win {
namespace {

constexpr REGSAM kWow64AccessMask = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
// The access that creating a key implies, whatever the constructor was asked.
constexpr REGSAM kCreateAccessMask = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;

// Text as the registry stores it may lack its terminator, or carry several.
std::wstring TextFromBytes(const std::vector<uint8_t>& data) {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring ExpandEnvironment(const std::wstring& text) {
  DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (needed == 0) return text;
  std::wstring expanded(needed, L'\0');
  DWORD length = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
  if (length == 0 || length > needed) return text;
  expanded.resize(length - 1);  // The count includes the terminator.
  return expanded;
}

// Reads any value into |data|, growing the buffer when the value grew
// between the size query and the read.
LONG QueryValue(HKEY key, const wchar_t* name, std::vector<uint8_t>* data, DWORD* type) {
  DWORD size = 0;
  LONG result = ::RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    data->resize(size);
    result = ::RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
    if (result == ERROR_SUCCESS) {
      data->resize(size);
      return result;
    }
  }
  return result;
}

}  // namespace

RegKey::RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  if (access & kCreateAccessMask)
    Create(rootkey, subkey, access);
  else
    Open(rootkey, subkey, access);
}

LONG RegKey::Create(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  return Create(rootkey, subkey, access, nullptr);
}

LONG RegKey::Create(HKEY rootkey, const wchar_t* subkey, REGSAM access, DWORD* disposition) {
  HKEY key = nullptr;
  LONG result = ::RegCreateKeyExW(rootkey, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, disposition);
  if (result != ERROR_SUCCESS) return result;
  key_.reset(key);
  wow64access_ = access & kWow64AccessMask;
  return result;
}

LONG RegKey::Open(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  HKEY key = nullptr;
  LONG result = ::RegOpenKeyExW(rootkey, subkey, 0, access, &key);
  if (result != ERROR_SUCCESS) return result;
  key_.reset(key);
  wow64access_ = access & kWow64AccessMask;
  return result;
}

bool RegKey::HasValue(const wchar_t* name) const {
  return ::RegQueryValueExW(Handle(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD RegKey::GetValueCount() const {
  DWORD count = 0;
  if (::RegQueryInfoKeyW(Handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  return count;
}

LONG RegKey::ReadValue(const wchar_t* name, std::wstring* out_value) const {
  std::vector<uint8_t> data;
  DWORD type = REG_NONE;
  LONG result = QueryValue(Handle(), name, &data, &type);
  if (result != ERROR_SUCCESS) return result;
  if (!IsTextType(type)) return ERROR_UNSUPPORTED_TYPE;
  std::wstring text = TextFromBytes(data);
  *out_value = type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
  return ERROR_SUCCESS;
}

LONG RegKey::ReadValueDW(const wchar_t* name, DWORD* out_value) const {
  return ReadFixed(name, REG_DWORD, out_value, sizeof(*out_value));
}

// The type is checked before the size, so that a value of another type is
// reported as such rather than as one that does not fit.
LONG RegKey::ReadFixed(const wchar_t* name, DWORD expected_type, void* out, size_t size) const {
  std::vector<uint8_t> data;
  DWORD type = REG_NONE;
  LONG result = QueryValue(Handle(), name, &data, &type);
  if (result != ERROR_SUCCESS) return result;
  if (type != expected_type || data.size() != size) return ERROR_UNSUPPORTED_TYPE;
  std::memcpy(out, data.data(), size);
  return ERROR_SUCCESS;
}

LONG RegKey::ReadValue(const wchar_t* name, void* data, DWORD* size, DWORD* type) const {
  return ::RegQueryValueExW(Handle(), name, nullptr, type, static_cast<BYTE*>(data), size);
}

LONG RegKey::ReadValue(const wchar_t* name, std::vector<uint8_t>* data, DWORD* type) const {
  return QueryValue(Handle(), name, data, type);
}

LONG RegKey::WriteValue(const wchar_t* name, DWORD value) {
  return WriteValue(name, &value, sizeof(value), REG_DWORD);
}

LONG RegKey::WriteValue(const wchar_t* name, const wchar_t* value) {
  DWORD size = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
  return WriteValue(name, value, size, REG_SZ);
}

LONG RegKey::WriteValue(const wchar_t* name, const void* data, DWORD size, DWORD type) {
  return WriteExactValue(Handle(), name, type, data, size);
}

LONG WriteExactValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  if (!text || size == 0)
    return ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  // For text, the system adds a terminator that the size leaves out when the
  // character after the data is one: it looks past the data to see. Two
  // bytes that are no terminator after a copy keep it to the bytes given,
  // and keep it from reading beyond the caller's buffer.
  std::vector<BYTE> padded(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  padded.insert(padded.end(), {0xff, 0xff, 0xff});
  return ::RegSetValueExW(key, name, 0, type, padded.data(), size);
}

LONG RegKey::DeleteValue(const wchar_t* name) { return ::RegDeleteValueW(Handle(), name); }

LONG RegKey::DeleteKey(const wchar_t* name) {
  if (!Valid()) return ERROR_INVALID_HANDLE;
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  return DeleteTree(Handle(), name);
}

// RegDeleteTreeW would not keep to this key's WOW64 view, so the tree is
// walked here: every sub-key is opened and deleted in the same view.
LONG RegKey::DeleteTree(HKEY parent, const wchar_t* name) {
  ScopedRegKey key;
  LONG result = ::RegOpenKeyExW(parent, name, 0,
                                KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE | wow64access_,
                                key.Receive());
  if (result != ERROR_SUCCESS) return result;
  // Sub-keys are deleted from the end, so that the indexes still to come
  // do not shift.
  DWORD count = 0;
  result = ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) return result;
  wchar_t subkey[256];  // The longest key name the registry allows, 255, and its terminator.
  for (DWORD index = count; index-- > 0;) {
    DWORD length = static_cast<DWORD>(std::size(subkey));
    result = ::RegEnumKeyExW(key.get(), index, subkey, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = DeleteTree(key.get(), subkey);
    if (result != ERROR_SUCCESS) return result;
  }
  key.reset();
  return base::win::RegDeleteKeyExW(parent, name, wow64access_, 0);
}

RegistryValueIterator::RegistryValueIterator(HKEY root_key, const wchar_t* folder_key,
                                             REGSAM wow64access) {
  if (::RegOpenKeyExW(root_key, folder_key, 0, KEY_READ | (wow64access & kWow64AccessMask),
                      key_.Receive()) != ERROR_SUCCESS) {
    return;
  }
  index_ = static_cast<int>(ValueCount()) - 1;
  Read();
}

DWORD RegistryValueIterator::ValueCount() const {
  DWORD count = 0;
  if (!key_.is_valid() ||
      ::RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  return count;
}

bool RegistryValueIterator::Valid() const { return key_.is_valid() && index_ >= 0; }

void RegistryValueIterator::operator++() {
  --index_;
  Read();
}

bool RegistryValueIterator::Read() {
  while (Valid()) {
    DWORD max_name = 0, max_data = 0;
    if (::RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &max_name, &max_data, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    name_.assign(max_name + 1, L'\0');
    data_.assign(max_data, 0);
    DWORD name_length = max_name + 1, data_size = max_data;
    LONG result = ::RegEnumValueW(key_.get(), index_, name_.data(), &name_length, nullptr, &type_,
                                  data_.data(), &data_size);
    if (result == ERROR_MORE_DATA) continue;  // Changed meanwhile: measure again.
    if (result != ERROR_SUCCESS) {
      // Removed meanwhile: move on to the one before.
      --index_;
      continue;
    }
    name_.resize(name_length);
    data_.resize(data_size);
    text_ = IsTextType(type_) ? TextFromBytes(data_) : std::wstring();
    return true;
  }
  name_.clear();
  data_.clear();
  text_.clear();
  type_ = REG_NONE;
  return false;
}

RegistryKeyIterator::RegistryKeyIterator(HKEY root_key, const wchar_t* folder_key,
                                         REGSAM wow64access) {
  if (::RegOpenKeyExW(root_key, folder_key, 0, KEY_READ | (wow64access & kWow64AccessMask),
                      key_.Receive()) != ERROR_SUCCESS) {
    return;
  }
  index_ = static_cast<int>(SubkeyCount()) - 1;
  Read();
}

DWORD RegistryKeyIterator::SubkeyCount() const {
  DWORD count = 0;
  if (!key_.is_valid() ||
      ::RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  return count;
}

bool RegistryKeyIterator::Valid() const { return key_.is_valid() && index_ >= 0; }

void RegistryKeyIterator::operator++() {
  --index_;
  Read();
}

bool RegistryKeyIterator::Read() {
  for (; Valid(); --index_) {
    wchar_t name[256];  // The longest key name the registry allows, and its terminator.
    DWORD length = static_cast<DWORD>(std::size(name));
    if (::RegEnumKeyExW(key_.get(), index_, name, &length, nullptr, nullptr, nullptr, nullptr) ==
        ERROR_SUCCESS) {
      name_.assign(name, length);
      return true;
    }
  }
  name_.clear();
  return false;
}

}  // namespace base::win
