/*
 * Fills a fixed table of wide-text entries from narrow-string crash keys. Text is widened and cut
 * before it is copied in, and a map from name to entry finds a key again on later calls. Entries
 * are taken in table order and never given back, so the map's size is also the index of the next
 * free one.
 */
#include "crash_reporter/crash_key_store.h"

#include <utility>

#include "base/strings/utf_string_conversions.h"

namespace crash_reporter {
namespace {

// |text| widened and cut to one chunk, never between the halves of a
// surrogate pair.
std::wstring ToEntryText(std::string_view text) {
  std::wstring wide = base::UTF8ToWide(text);
  if (wide.size() > kCrashKeyChunkLength) {
    size_t length = kCrashKeyChunkLength;
    // For 62 letters and a surrogate pair, 64 units, the last unit kept would be a high surrogate,
    // so 62 units stay instead of 63.
    if (wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
    wide.resize(length);
  }
  return wide;
}

void CopyEntryText(const std::wstring& text, wchar_t (&destination)[CrashKeyEntry::kTextSize]) {
  // copy() adds no terminator; at most 63 units leave index 63 free for it.
  size_t length = text.copy(destination, kCrashKeyChunkLength);
  destination[length] = L'\0';
}

}  // namespace

CrashKeyStore::CrashKeyStore(std::set<std::string> permitted_names)
    : permitted_names_(std::move(permitted_names)) {
  for (CrashKeyEntry& entry : entries_) {
    CopyEntryText(kUnusedEntryName, entry.name);
    entry.value[0] = L'\0';
  }
}

// static
CrashKeyStore& CrashKeyStore::GetInstance() {
  static CrashKeyStore* const instance = new CrashKeyStore(PermittedCrashKeyNames());
  return *instance;
}

void CrashKeyStore::SetCrashKeyValue(std::string_view key, std::string_view value) {
  // The set is const after construction, so it is read without the lock.
  if (!permitted_names_.contains(std::string(key))) return;
  std::wstring name = ToEntryText(key);
  base::AutoLock lock(lock_);
  CrashKeyEntry* entry = FindEntry(name);
  if (!entry) {
    if (used_.size() == kMaxEntries) return;
    entry = &entries_[used_.size()];
    CopyEntryText(name, entry->name);
    used_.emplace(name, entry);
  }
  CopyEntryText(ToEntryText(value), entry->value);
}

void CrashKeyStore::ClearCrashKeyValue(std::string_view key) {
  std::wstring name = ToEntryText(key);
  base::AutoLock lock(lock_);
  if (CrashKeyEntry* entry = FindEntry(name)) entry->value[0] = L'\0';
}

CrashKeyEntry* CrashKeyStore::FindEntry(const std::wstring& name) {
  auto it = used_.find(name);
  return it == used_.end() ? nullptr : it->second;
}

}  // namespace crash_reporter
