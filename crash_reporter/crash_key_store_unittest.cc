#include "crash_reporter/crash_key_store.h"

#include <string>

#include "crash_reporter/crash_keys.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// The stored value of |name|, or null when no entry has that name.
const wchar_t* StoredValue(const CrashKeyStore& store, std::wstring_view name) {
  for (const CrashKeyEntry& entry : store.entries()) {
    if (name == entry.name) return entry.value;
  }
  return nullptr;
}

TEST(CrashKeyStoreTest, PermitsShortKeysAndTheChunksOfLongOnes) {
  std::set<std::string> names = PermittedCrashKeyNames();
  for (const char* permitted :
       {"ptype", "BuildID", "ab_tests-4", "URL-1", "URL-16", "trauto_test-16"})
    EXPECT_TRUE(names.contains(permitted)) << permitted;
  // Long keys only as chunks; the browser's keys not at all.
  for (const char* refused :
       {"URL", "URL-17", "ab_tests-5", "ptype-1", "variations-1", "gpu-venid"})
    EXPECT_FALSE(names.contains(refused)) << refused;
  EXPECT_EQ(44u, InstallerCrashKeys().size());
}

TEST(CrashKeyStoreTest, StoresOnlyPermittedKeysCutToOneChunk) {
  CrashKeyStore store(PermittedCrashKeyNames());
  for (const CrashKeyEntry& entry : store.entries()) {
    EXPECT_STREQ(CrashKeyStore::kUnusedEntryName, entry.name);
    EXPECT_STREQ(L"", entry.value);
  }

  store.SetCrashKeyValue("ptype", "installer");
  store.SetCrashKeyValue("gpu-venid", "0x10de");
  store.SetCrashKeyValue("URL", "https://example.test/");
  store.SetCrashKeyValue("ver", std::string(100, 'v'));
  // "\xF0\x9F\x98\x80" is one character but two UTF-16 units; it must not be
  // cut in half at the end of the chunk.
  store.SetCrashKeyValue("os_version", std::string(62, 'o') + "\xF0\x9F\x98\x80");

  EXPECT_STREQ(L"installer", StoredValue(store, L"ptype"));
  EXPECT_EQ(nullptr, StoredValue(store, L"gpu-venid"));
  EXPECT_EQ(nullptr, StoredValue(store, L"URL"));
  EXPECT_EQ(std::wstring(63, L'v'), StoredValue(store, L"ver"));
  EXPECT_EQ(std::wstring(62, L'o'), StoredValue(store, L"os_version"));

  store.SetCrashKeyValue("ptype", "crash_reporter");
  EXPECT_STREQ(L"crash_reporter", StoredValue(store, L"ptype"));
  store.ClearCrashKeyValue("ptype");
  store.ClearCrashKeyValue("channel");
  EXPECT_STREQ(L"", StoredValue(store, L"ptype"));
  EXPECT_EQ(nullptr, StoredValue(store, L"channel"));
}

TEST(CrashKeyStoreTest, IgnoresNewNamesWhenFull) {
  std::set<std::string> names;
  for (size_t i = 0; i <= CrashKeyStore::kMaxEntries; ++i) names.insert("key" + std::to_string(i));
  CrashKeyStore store(names);
  for (size_t i = 0; i <= CrashKeyStore::kMaxEntries; ++i)
    store.SetCrashKeyValue("key" + std::to_string(i), "set");

  EXPECT_STREQ(L"set", StoredValue(store, L"key255"));
  EXPECT_EQ(nullptr, StoredValue(store, L"key256"));
  // A name already stored may still change.
  store.SetCrashKeyValue("key0", "again");
  EXPECT_STREQ(L"again", StoredValue(store, L"key0"));
}

}  // namespace
}  // namespace crash_reporter
