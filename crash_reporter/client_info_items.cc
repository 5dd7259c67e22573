#include "crash_reporter/client_info_items.h"

#include <cwchar>
#include <limits>
#include <optional>

#include "base/strings/utf_string_conversions.h"

namespace tarna {
namespace {

using crash_reporter::CrashKeyEntry;
using crash_reporter::CrashKeyStore;

constexpr wchar_t kNameSymbols[] = L".-_";
constexpr wchar_t kChunkSeparator = L'-';

// ASCII letters and digits only: names become form-field names of the
// report.
bool IsNameCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         std::wcschr(kNameSymbols, c) != nullptr;
}

// The entry's name when it is one that a client's store could have written,
// and its value ends within the entry; the client's memory is not trusted.
std::optional<std::wstring_view> ValidEntryName(const CrashKeyEntry& entry) {
  size_t name_length = wcsnlen(entry.name, CrashKeyEntry::kTextSize);
  if (name_length == 0 || name_length == CrashKeyEntry::kTextSize) return std::nullopt;
  std::wstring_view name(entry.name, name_length);
  for (wchar_t c : name) {
    if (!IsNameCharacter(c)) return std::nullopt;
  }
  if (name == CrashKeyStore::kUnusedEntryName) return std::nullopt;
  if (wcsnlen(entry.value, CrashKeyEntry::kTextSize) == CrashKeyEntry::kTextSize)
    return std::nullopt;
  return name;
}

struct ChunkName {
  std::wstring base;
  size_t number;
};

// "URL-12" is chunk 12 of "URL": the digits after the last "-".
std::optional<ChunkName> ParseChunkName(std::wstring_view name) {
  size_t separator = name.rfind(kChunkSeparator);
  // "-5" names no base, so it is a plain name.
  if (separator == std::wstring_view::npos || separator == 0 || separator + 1 == name.size())
    return std::nullopt;
  size_t number = 0;
  for (wchar_t c : name.substr(separator + 1)) {
    if (c < L'0' || c > L'9') return std::nullopt;
    size_t digit = c - L'0';
    if (number > (std::numeric_limits<size_t>::max() - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return ChunkName{std::wstring(name.substr(0, separator)), number};
}

}  // namespace

ClientInfoItems::ClientInfoItems(const CrashKeyEntry* entries, size_t count) {
  // Chunks by base name, then by number, so that they join in numeric order.
  std::map<std::wstring, std::map<size_t, std::wstring>> chunks;
  for (size_t i = 0; i < count; ++i) {
    std::optional<std::wstring_view> name = ValidEntryName(entries[i]);
    if (!name) continue;
    std::wstring value(entries[i].value);
    if (std::optional<ChunkName> chunk = ParseChunkName(*name)) {
      if (!items_.contains(chunk->base)) chunks[chunk->base].emplace(chunk->number, value);
      continue;
    }
    std::wstring plain(*name);
    if (!items_.contains(plain) && !chunks.contains(plain)) items_.emplace(plain, value);
  }
  for (const auto& [base, parts] : chunks) {
    std::wstring joined;
    for (const auto& [number, part] : parts) joined += part;
    items_.emplace(base, joined);
  }
}

std::wstring ClientInfoItems::Get(std::string_view name) const {
  auto found = items_.find(base::UTF8ToWide(name));
  return found == items_.end() ? std::wstring() : found->second;
}

void ClientInfoItems::ForEach(
    const std::function<void(const std::wstring& name, const std::wstring& value)>& callback)
    const {
  for (const auto& [name, value] : items_) callback(name, value);
}

}  // namespace tarna
