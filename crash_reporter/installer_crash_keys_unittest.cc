/*
 * Tests the key values in two ways: the pure functions directly, and SetInstallerCrashKeys through
 * what ends up in the store. CrashKeyStore is one object for the whole process, so values set by
 * one test are still there in the next.
 */
#include "crash_reporter/installer_crash_keys.h"

#include <memory>
#include <set>
#include <string>

#include "base/debug/crash_logging.h"
#include "base/environment.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/crash_keys.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// "(none)" stands for a name with no entry, which the tests must tell apart from an entry whose
// value is empty.
std::wstring StoredValue(const CrashKeyStore& store, std::wstring_view name) {
  for (const CrashKeyEntry& entry : store.entries()) {
    if (name == entry.name) return entry.value;
  }
  return L"(none)";
}

// Code anywhere sets keys through the crash-logging interface; they land in
// the store the reporter reads, long ones as chunks, and the browser's keys
// (known to the interface, not permitted here) nowhere.
TEST(InstallerCrashKeysTest, TheCrashLoggingInterfaceFillsTheStore) {
  SetInstallerCrashKeys();
  // The value has 100 characters and a chunk holds 63, so the a's fill URL-1 exactly and the 37
  // b's land in URL-2.
  base::debug::SetCrashKeyValue("URL", std::string(63, 'a') + std::string(37, 'b'));
  base::debug::SetCrashKeyValue("variations", "browser only");
  base::debug::SetCrashKeyValue("newframe_routing_id", "17");
  const CrashKeyStore& store = CrashKeyStore::GetInstance();
  EXPECT_EQ(std::wstring(63, L'a'), StoredValue(store, L"URL-1"));
  EXPECT_EQ(std::wstring(37, L'b'), StoredValue(store, L"URL-2"));
  EXPECT_EQ(L"(none)", StoredValue(store, L"variations-1"));
  EXPECT_EQ(L"(none)", StoredValue(store, L"newframe_routing_id"));
  base::debug::ClearCrashKey("URL");
  // Clearing empties the value but keeps the entry, hence an empty string and not "(none)".
  EXPECT_EQ(L"", StoredValue(store, L"URL-1"));
}

TEST(InstallerCrashKeysTest, AllFourTablesAreKnown) {
  EXPECT_EQ(44u, InstallerCrashKeys().size());
  EXPECT_EQ(32u, BrowserCrashKeys().size());
  std::set<std::string> names;
  for (const CrashKey& key : AllCrashKeys()) names.insert(key.key_name);
  // The set drops duplicates, so 44 + 32 = 76 also shows that no name appears twice. Adding a key
  // to a table means changing its count and this sum.
  EXPECT_EQ(76u, names.size());
}

TEST(InstallerCrashKeysTest, DerivedValues) {
  EXPECT_EQ("abcdefgh000042", BuildIdCrashKeyValue("abcdefghijk", 42));
  // Both adjustments at once: the stamp is padded to eight characters, and the seven-digit number
  // loses its first digit.
  EXPECT_EQ("ab000000234567", BuildIdCrashKeyValue("ab", 1234567));
  EXPECT_EQ("release", ReleaseChannelCrashKeyValue(branding::kStreamSteady, "Steady"));
  EXPECT_EQ("vesper", ReleaseChannelCrashKeyValue(branding::kStreamCrafter, "Crafter"));
  // A stream without a fixed server name passes its own name through.
  EXPECT_EQ("Ahead", ReleaseChannelCrashKeyValue(branding::kStreamAhead, "Ahead"));
  EXPECT_EQ("tests-syms",
            SymbolsPackageCrashKeyValue(base::FilePath(L"C:\\t\\x_browsertests.exe")));
  EXPECT_EQ("browser-syms", SymbolsPackageCrashKeyValue(base::FilePath(L"C:\\t\\setup.exe")));
  EXPECT_EQ("TARNA_CRASH_EMAIL", CrashEmailVariable("Tarna"));
}

TEST(InstallerCrashKeysTest, SetsTheProcessKeysAndTheTestersMarkers) {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  const std::string email_variable = CrashEmailVariable(branding::GetProductName());
  ASSERT_TRUE(env->SetVar(email_variable, "tester@example.test"));
  ASSERT_TRUE(env->SetVar(kCrashTrautoTestVariable, "suite.case"));
  ASSERT_TRUE(env->SetVar(kCrashOriginVariable, "Elsewhere"));
  SetInstallerCrashKeys();
  // The environment belongs to the whole process, so the variables are removed as soon as they
  // have been read, before any check.
  env->UnSetVar(email_variable);
  env->UnSetVar(kCrashTrautoTestVariable);
  env->UnSetVar(kCrashOriginVariable);

  const CrashKeyStore& store = CrashKeyStore::GetInstance();
  EXPECT_EQ(L"installer", StoredValue(store, L"ptype"));
  EXPECT_EQ(L"Win32", StoredValue(store, L"plat"));
  // Derived from the running test program, so this holds only while its name does not end in
  // "_browsertests".
  EXPECT_EQ(L"browser-syms", StoredValue(store, L"symbols-package"));
  // Eight characters of stamp and six digits; the content depends on the build.
  EXPECT_EQ(14u, StoredValue(store, L"BuildID").size());
  EXPECT_EQ(L"tester@example.test", StoredValue(store, L"Email"));
  // This key is stored in chunks, so even a short value is found under "-1".
  EXPECT_EQ(L"suite.case", StoredValue(store, L"trauto_test-1"));
  // Both variables were set, and "Elsewhere" must lose to the test marker.
  EXPECT_EQ(L"TrAuto", StoredValue(store, L"Origin"));
  // The value depends on the machine, so only its presence is checked.
  EXPECT_NE(L"(none)", StoredValue(store, L"is_wow64"));
}

}  // namespace
}  // namespace crash_reporter
