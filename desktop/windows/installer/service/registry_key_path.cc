#include "desktop/windows/installer/service/registry_key_path.h"

#include <array>

#include "base/strings/string_util.h"

namespace installer {

namespace {

// The registry's limit on a whole key path, in characters.
constexpr size_t kMaxKeyPathLength = 32767;
// And on one component.
constexpr size_t kMaxKeyNameLength = 255;

constexpr std::wstring_view kRootNamePrefix = L"HKEY_";
constexpr std::array<std::wstring_view, 5> kRootAbbreviations = {L"HKLM", L"HKCU", L"HKCR", L"HKU",
                                                                 L"HKCC"};

bool NamesRoot(std::wstring_view component) {
  if (base::StartsWithCaseInsensitiveASCII(component, kRootNamePrefix)) return true;
  for (std::wstring_view abbreviation : kRootAbbreviations) {
    if (base::EqualsCaseInsensitiveASCII(component, abbreviation)) return true;
  }
  return false;
}

bool IsValidComponent(std::wstring_view component) {
  return !component.empty() && component != L"." && component != L".." &&
         component.size() <= kMaxKeyNameLength;
}

}  // namespace

std::wstring_view GetParentRegistryKeyPath(std::wstring_view key_path) {
  const size_t separator = key_path.rfind(L'\\');
  return separator == std::wstring_view::npos ? std::wstring_view() : key_path.substr(0, separator);
}

std::wstring_view GetAncestorRegistryKeyPath(std::wstring_view key_path, int levels) {
  for (int level = 0; level < levels && !key_path.empty(); ++level)
    key_path = GetParentRegistryKeyPath(key_path);
  return key_path;
}

bool IsValidRegistryKeyPath(std::wstring_view key_path) {
  if (key_path.empty() || key_path.size() > kMaxKeyPathLength) return false;
  if (key_path.find(L'\0') != std::wstring_view::npos) return false;
  bool first = true;
  while (true) {
    const size_t separator = key_path.find(L'\\');
    const std::wstring_view component = key_path.substr(0, separator);
    if (!IsValidComponent(component) || (first && NamesRoot(component))) return false;
    if (separator == std::wstring_view::npos) return true;
    key_path.remove_prefix(separator + 1);
    first = false;
  }
}

bool IsRegistryKeyAtOrBelow(std::wstring_view key_path, std::wstring_view ancestor) {
  if (key_path.size() < ancestor.size() ||
      !base::EqualsCaseInsensitiveASCII(key_path.substr(0, ancestor.size()), ancestor)) {
    return false;
  }
  return key_path.size() == ancestor.size() || key_path[ancestor.size()] == L'\\';
}

}  // namespace installer
