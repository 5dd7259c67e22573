// The crash keys of this process in a fixed table of wide-text entries, laid
// out so that the crash reporter can read them straight out of this
// process's memory when it writes a dump. The table never moves or grows, so
// a crash at any moment finds it whole. Any thread: changes are made under a
// lock.
#ifndef CRASH_REPORTER_CRASH_KEY_STORE_H_
#define CRASH_REPORTER_CRASH_KEY_STORE_H_

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/synchronization/lock.h"
#include "crash_reporter/crash_keys.h"

namespace crash_reporter {

// One name and value, each NUL-terminated UTF-16.
struct CrashKeyEntry {
  static constexpr size_t kTextSize = kCrashKeyChunkLength + 1;
  wchar_t name[kTextSize];
  wchar_t value[kTextSize];
};
static_assert(sizeof(CrashKeyEntry) == 256, "the reporter reads entries of 256 bytes");

class CrashKeyStore {
 public:
  static constexpr size_t kMaxEntries = 256;
  // The name of an entry not yet in use.
  static constexpr wchar_t kUnusedEntryName[] = L"unspecified-crash-key";

  // Only the keys of |permitted_names| are stored.
  explicit CrashKeyStore(std::set<std::string> permitted_names);
  CrashKeyStore(const CrashKeyStore&) = delete;
  CrashKeyStore& operator=(const CrashKeyStore&) = delete;

  // The process-wide store of the installer's keys, created on first use and
  // never destroyed: a crash during exit must still find it.
  static CrashKeyStore& GetInstance();

  // Stores |value| (cut to one chunk) under |key|. Keys that are not
  // permitted are ignored, and so is a new key when every entry is in use.
  void SetCrashKeyValue(std::string_view key, std::string_view value);
  // Empties the value of |key|; the entry stays taken.
  void ClearCrashKeyValue(std::string_view key);

  // All kMaxEntries entries, used or not. The memory stays valid as long as
  // the store.
  std::span<const CrashKeyEntry> entries() const { return entries_; }

 private:
  CrashKeyEntry* FindEntry(const std::wstring& name);

  const std::set<std::string> permitted_names_;
  base::Lock lock_;
  std::array<CrashKeyEntry, kMaxEntries> entries_;  // Written under |lock_|.
  std::map<std::wstring, CrashKeyEntry*> used_;     // Guarded by |lock_|.
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_KEY_STORE_H_
