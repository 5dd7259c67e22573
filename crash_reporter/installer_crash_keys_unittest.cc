#include "crash_reporter/installer_crash_keys.h"

#include <memory>
#include <string>

#include "base/environment.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/crash_keys.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

std::wstring StoredValue(const CrashKeyStore& store, std::wstring_view name) {
  for (const CrashKeyEntry& entry : store.entries()) {
    if (name == entry.name) return entry.value;
  }
  return L"(none)";
}

TEST(InstallerCrashKeysTest, SpreadsLongValuesOverChunks) {
  CrashKeyStore store(PermittedCrashKeyNames());
  SetCrashKey(store, "URL", std::string(63, 'a') + std::string(37, 'b'));
  SetCrashKey(store, "ver", std::string(100, 'v'));
  SetCrashKey(store, "variations", "browser only");
  EXPECT_EQ(std::wstring(63, L'a'), StoredValue(store, L"URL-1"));
  EXPECT_EQ(std::wstring(37, L'b'), StoredValue(store, L"URL-2"));
  EXPECT_EQ(L"(none)", StoredValue(store, L"URL-3"));
  EXPECT_EQ(std::wstring(63, L'v'), StoredValue(store, L"ver"));
  EXPECT_EQ(L"(none)", StoredValue(store, L"variations-1"));

  // A shorter value empties the chunks the longer one used.
  SetCrashKey(store, "URL", "short");
  EXPECT_EQ(L"short", StoredValue(store, L"URL-1"));
  EXPECT_EQ(L"", StoredValue(store, L"URL-2"));

  // A character is never split between two chunks.
  SetCrashKey(store, "URL", std::string(62, 'a') + "\xC3\xBC" + "z");
  EXPECT_EQ(std::wstring(62, L'a'), StoredValue(store, L"URL-1"));
  EXPECT_EQ(L"\u00FCz", StoredValue(store, L"URL-2"));
}

TEST(InstallerCrashKeysTest, DerivedValues) {
  EXPECT_EQ("abcdefgh000042", BuildIdCrashKeyValue("abcdefghijk", 42));
  EXPECT_EQ("ab000000234567", BuildIdCrashKeyValue("ab", 1234567));
  EXPECT_EQ("release", ReleaseChannelCrashKeyValue(branding::kStreamSteady, "Steady"));
  EXPECT_EQ("vesper", ReleaseChannelCrashKeyValue(branding::kStreamCrafter, "Crafter"));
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
  env->UnSetVar(email_variable);
  env->UnSetVar(kCrashTrautoTestVariable);
  env->UnSetVar(kCrashOriginVariable);

  const CrashKeyStore& store = CrashKeyStore::GetInstance();
  EXPECT_EQ(L"installer", StoredValue(store, L"ptype"));
  EXPECT_EQ(L"Win32", StoredValue(store, L"plat"));
  EXPECT_EQ(L"browser-syms", StoredValue(store, L"symbols-package"));
  EXPECT_EQ(14u, StoredValue(store, L"BuildID").size());
  EXPECT_EQ(L"tester@example.test", StoredValue(store, L"Email"));
  EXPECT_EQ(L"suite.case", StoredValue(store, L"trauto_test-1"));
  EXPECT_EQ(L"TrAuto", StoredValue(store, L"Origin"));
  EXPECT_NE(L"(none)", StoredValue(store, L"is_wow64"));
}

}  // namespace
}  // namespace crash_reporter
