#include "desktop/windows/installer/service/status_registry_value.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"

namespace installer {

namespace {

// Indexed by the Windows type number.
constexpr std::array<std::string_view, 12> kRegistryTypeNames = {
    "REG_NONE",
    "REG_SZ",
    "REG_EXPAND_SZ",
    "REG_BINARY",
    "REG_DWORD",
    "REG_DWORD_BIG_ENDIAN",
    "REG_LINK",
    "REG_MULTI_SZ",
    "REG_RESOURCE_LIST",
    "REG_FULL_RESOURCE_DESCRIPTOR",
    "REG_RESOURCE_REQUIREMENTS_LIST",
    "REG_QWORD",
};

// Wide text up to its terminating NUL, or to the end of the data when the
// row gave none.
std::string FormatString(const uint8_t* data, size_t size) {
  const size_t chars = size / sizeof(wchar_t);
  std::wstring text(chars, L'\0');
  if (chars) std::memcpy(text.data(), data, chars * sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  return base::WideToUTF8(text);
}

std::string FormatDword(const uint8_t* data, size_t size) {
  DWORD value = 0;
  std::memcpy(&value, data, std::min(size, sizeof(value)));
  return base::StringPrintf("%.8lx", static_cast<unsigned long>(value));
}

std::string FormatBinary(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i) text += ',';
    text += base::StringPrintf("%.2x", static_cast<unsigned>(data[i]));
  }
  return text;
}

// The latest record of the key |path|, ASCII case ignored.
RegistryKeyRecord* FindKeyRecord(std::vector<RegistryKeyRecord>* keys, const std::string& path) {
  auto found = std::find_if(keys->rbegin(), keys->rend(), [&](const RegistryKeyRecord& key) {
    return base::EqualsCaseInsensitiveASCII(key.path, path);
  });
  return found == keys->rend() ? nullptr : &*found;
}

}  // namespace

std::string GetRegistryTypeName(int type) {
  if (type < 0 || static_cast<size_t>(type) >= kRegistryTypeNames.size()) return {};
  return std::string(kRegistryTypeNames[type]);
}

std::string FormatRegistryData(int type, const uint8_t* data, size_t size) {
  if (!data) size = 0;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return FormatString(data, size);
    case REG_DWORD:
      return FormatDword(data, size);
    case REG_BINARY:
      return FormatBinary(data, size);
    default:
      return {};
  }
}

void AddStatusRegistryValue(std::vector<RegistryKeyRecord>* keys, std::wstring_view key_path,
                            std::wstring_view value_name, const uint8_t* data, size_t size,
                            int type, int clean) {
  if (type == kDeletedRegistryValueType) return;
  const std::string path = base::WideToUTF8(key_path);
  RegistryKeyRecord* key = FindKeyRecord(keys, path);
  if (key)
    key->clean = std::max(key->clean, clean);
  else
    key = &keys->emplace_back(RegistryKeyRecord{clean, path, {}});
  key->values.push_back(RegistryValueRecord{GetRegistryTypeName(type), base::WideToUTF8(value_name),
                                            FormatRegistryData(type, data, size)});
}

void MergeStatusRegistryKey(std::vector<RegistryKeyRecord>* keys, const RegistryKeyRecord& key) {
  RegistryKeyRecord* into = FindKeyRecord(keys, key.path);
  if (!into) {
    keys->push_back(key);
    return;
  }
  into->clean = std::max(into->clean, key.clean);
  for (const RegistryValueRecord& value : key.values) {
    auto same = std::find_if(into->values.begin(), into->values.end(),
                             [&](const RegistryValueRecord& recorded) {
                               return base::EqualsCaseInsensitiveASCII(recorded.name, value.name);
                             });
    if (same == into->values.end())
      into->values.push_back(value);
    else
      *same = value;
  }
}

}  // namespace installer
