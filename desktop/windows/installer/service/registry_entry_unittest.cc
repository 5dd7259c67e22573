// Registry rows expanded, judged for this root, system and build, and run
// on the real registry of the test's prefix.
#include "desktop/windows/installer/service/registry_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/test_placeholder_resolver.h"
#include "desktop/windows/installer/service/transactions/operation.h"
#include "desktop/windows/installer/service/transactions/test_registry.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {
namespace {

using base::win::Version;
using test::RegistryValueSnapshot;

// What an out parameter held before: CreateOperation must not leave it.
class HeldOperation : public Operation {
 public:
  bool Do(Transaction* sub_operations, InstallerError* error) override { return true; }
  void Rollback() override {}
};

std::vector<uint8_t> WideBytes(std::wstring_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return {bytes, bytes + text.size() * sizeof(wchar_t)};
}

TEST(RegistryEntryTest, PlaceholdersExpandOnceAndResolvedValuesStayWhole) {
  test::TestPlaceholderResolver resolver;
  resolver.values = {{L"InstallFolder", L"C:\\{x}\\Tarna"},
                     {L"Self", L"C:\\{Self}"},
                     {L"ProgID", L"TarnaSteady"},
                     {L"Empty", L""}};
  struct Case {
    const wchar_t* text;
    const wchar_t* expanded;
  };
  const Case kCases[] = {
      {L"{InstallFolder}\\Starter.exe,0", L"C:\\{x}\\Tarna\\Starter.exe,0"},
      // Would never end if what the resolver gave were scanned again.
      {L"{Self}\\{Self}", L"C:\\{Self}\\C:\\{Self}"},
      {L"a{ProgID}b{ProgID}", L"aTarnaSteadybTarnaSteady"},
      {L"{Unknown} {Empty}.", L"Unknown ."},
      {L"open {ProgID} {unclosed", L"open TarnaSteady {unclosed"},
      {L"}{ProgID}{", L"}TarnaSteady{"},
      {L"{{ProgID}}", L"{ProgID}"},
      {L"", L""},
      {nullptr, L""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expanded, ExpandRegistryPlaceholders(c.text, &resolver))
        << (c.text ? c.text : L"(null)");
  }
}

constexpr wchar_t kClass[] = L"Software\\Classes\\{ProgID}";
constexpr wchar_t kDdeExec[] = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec";
constexpr wchar_t kDdeTopic[] = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec\\Topic";
constexpr wchar_t kUrlAssociations[] =
    L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations";
constexpr wchar_t kApplicationCommand[] =
    L"Software\\Classes\\Applications\\{Executable}\\shell\\open\\command";
constexpr wchar_t kAppPaths[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{Executable}";

// A row of the table by what it writes: its key, value name and type.
struct RowKey {
  const wchar_t* key;
  const wchar_t* value_name;
  int type;
};

const RegistryEntryTemplate* FindRow(const RowKey& wanted) {
  for (const RegistryEntryTemplate& row : GetRegistryEntryTable()) {
    if (std::wstring_view(row.key) == wanted.key && row.type == wanted.type &&
        std::wstring_view(row.value_name ? row.value_name : L"") ==
            (wanted.value_name ? wanted.value_name : L"")) {
      return &row;
    }
  }
  return nullptr;
}

TEST(RegistryEntryTest, RowsApplyByRootWindowsAndStream) {
  test::TestPlaceholderResolver resolver;
  struct Case {
    RowKey row;
    HKEY root;
    Version version;
    int stream;
    bool applies;
  };
  const Case kCases[] = {
      {{kDdeExec, nullptr, kRegDeleteKey},
       HKEY_LOCAL_MACHINE,
       base::win::VERSION_WIN7,
       branding::kStreamSteady,
       true},
      {{kDdeExec, nullptr, kRegDeleteKey},
       HKEY_CURRENT_USER,
       base::win::VERSION_WIN7,
       branding::kStreamSteady,
       false},
      {{kDdeExec, nullptr, REG_SZ},
       HKEY_CURRENT_USER,
       base::win::VERSION_WIN7,
       branding::kStreamSteady,
       true},
      {{kDdeTopic, nullptr, REG_SZ},
       HKEY_LOCAL_MACHINE,
       base::win::VERSION_WIN7,
       branding::kStreamSteady,
       false},
      {{kUrlAssociations, L"microsoft-edge", REG_SZ},
       HKEY_CURRENT_USER,
       base::win::VERSION_WIN8_1,
       branding::kStreamSteady,
       false},
      {{kUrlAssociations, L"microsoft-edge", REG_SZ},
       HKEY_CURRENT_USER,
       base::win::VERSION_WIN10,
       branding::kStreamSteady,
       true},
      {{kApplicationCommand, nullptr, REG_SZ},
       HKEY_CURRENT_USER,
       base::win::VERSION_WIN10,
       branding::kStreamAhead,
       false},
      {{kAppPaths, L"Path", REG_SZ},
       HKEY_LOCAL_MACHINE,
       base::win::VERSION_WIN10,
       branding::kStreamSteady,
       true},
      {{kClass, L"FriendlyTypeName", REG_SZ},
       HKEY_LOCAL_MACHINE,
       base::win::VERSION_WIN7,
       branding::kStreamVesper,
       true},
  };
  for (const Case& c : kCases) {
    const RegistryEntryTemplate* row = FindRow(c.row);
    ASSERT_TRUE(row) << c.row.key << " " << (c.row.value_name ? c.row.value_name : L"");
    EXPECT_EQ(c.applies, RegistryEntry(*row, &resolver).AppliesTo(c.root, c.version, c.stream))
        << c.row.key;
  }
}

// The rows written again when the browser becomes the default are the whole
// ProgID class and nothing else, however the table is ordered.
TEST(RegistryEntryTest, TheBrowserClassIsEveryRowOfTheProgIdAndNoOther) {
  std::vector<std::wstring> expected;
  for (const RegistryEntryTemplate& row : GetRegistryEntryTable()) {
    std::wstring_view key(row.key);
    if (key == kClass || key.starts_with(std::wstring(kClass) + L"\\")) expected.push_back(row.key);
  }
  std::vector<std::wstring> class_rows;
  for (const RegistryEntryTemplate& row : GetBrowserClassRows()) class_rows.push_back(row.key);
  EXPECT_EQ(expected, class_rows);
  EXPECT_EQ(1, std::count(class_rows.begin(), class_rows.end(), kDdeTopic));
}

// A typo in the table (a doubled backslash, a stray one at an end) would
// write a key nobody reads and that no uninstallation finds.
TEST(RegistryEntryTest, EveryRowOfTheTableNamesAUsableKey) {
  test::TestPlaceholderResolver resolver;
  resolver.values = {{L"ProgID", L"TarnaSteady"},
                     {L"Executable", L"tarna.exe"},
                     {L"Uninstall", L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\T"}};
  EXPECT_EQ(58u, GetRegistryEntryTable().size());
  for (const RegistryEntryTemplate& row : GetRegistryEntryTable()) {
    std::wstring key, value_name;
    RegistryEntry(row, &resolver).ExpandKeyAndValueName(&key, &value_name);
    EXPECT_TRUE(IsValidRegistryKeyPath(key)) << key;
  }
}

// The tables of rows check their names at compile time with the scan that
// expansion makes: a doubled brace opens a name of its own, and a brace
// left open ends the names.
static_assert(HoldsOnlyKnownPlaceholders(L"\"{InstallFolder}\\x\" {ProgID}{Stream}"));
static_assert(!HoldsOnlyKnownPlaceholders(L"{ProgId}"));
static_assert(!HoldsOnlyKnownPlaceholders(L"{{ProgID}}"));
static_assert(HoldsOnlyKnownPlaceholders(L"open {ProgID} {unclosed"));

// A resolver supplies values only for the table's names, compared exactly;
// anything else, and a name it gives no value, stands for itself.
TEST(RegistryEntryTest, ValueResolversAnswerOnlyTheTablesNames) {
  class ProgIdOnly : public PlaceholderValueResolver {
   public:
    std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override { return nullptr; }

   private:
    std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) override {
      if (placeholder == Placeholder::kProgId) return L"TarnaSteady";
      return std::nullopt;
    }
  };
  ProgIdOnly resolver;
  EXPECT_EQ(L"TarnaSteady", resolver.Resolve(L"ProgID"));
  for (const wchar_t* name : {L"ProgId", L"progid", L"ProgID ", L"InstallFolder", L"Unknown", L""})
    EXPECT_EQ(name, resolver.Resolve(name));
}

class RegistryEntryRunTest : public testing::Test {
 protected:
  RegistryEntryRunTest() {
    resolver_.values = {{L"Key", key_.path()}, {L"Folder", L"C:\\{x}"}, {L"Name", L"n"}};
  }

  // A row that applies under any root, system and build.
  static RegistryEntryTemplate Template(const wchar_t* key, const wchar_t* value_name, int type,
                                        RegistryRowData data, int clean = 0) {
    return {.key = key, .value_name = value_name, .type = type, .data = data, .clean = clean};
  }

  bool Run(const RegistryEntryTemplate& row) {
    std::unique_ptr<Operation> operation;
    if (!RegistryEntry(row, &resolver_).CreateOperation(key_.root(), &operation) || !operation)
      return false;
    InstallerError error;
    return transaction_.Run(std::move(operation), &error);
  }

  RegistryValueSnapshot Value(const std::wstring& relative, const wchar_t* name) {
    return test::ListRegistryTree(key_.root(), key_.path())[relative].values[name];
  }

  test::ScopedTestRegistryKey key_{HKEY_CURRENT_USER, L"Entries"};
  test::TestPlaceholderResolver resolver_;
  InstallationStatus status_;
  Transaction transaction_;
};

TEST_F(RegistryEntryRunTest, ValueRowsWriteTheirDataAndAreRecorded) {
  resolver_.status = &status_;
  ASSERT_TRUE(Run(Template(L"{Key}\\sub", L"{Name}", REG_SZ, {.text = L"\"{Folder}\" %1"}, 2)));
  ASSERT_TRUE(Run(Template(L"{Key}\\sub", nullptr, REG_SZ, {.text = L""})));
  ASSERT_TRUE(Run(Template(L"{Key}", L"d", REG_DWORD, {.number = 0x1234abcd}, 1)));
  ASSERT_TRUE(Run(Template(L"{Key}", L"b", REG_BINARY, {.bytes = "\x01\xab\xff"})));
  ASSERT_TRUE(Run(Template(L"{Key}", L"none", REG_NONE, {})));
  ASSERT_TRUE(Run(Template(L"{Key}", L"x", REG_EXPAND_SZ, {.text = L"%T%"})));
  ASSERT_TRUE(Run(Template(L"{Key}", L"x", kRegDeleteValue, {})));

  EXPECT_EQ((RegistryValueSnapshot{REG_SZ, WideBytes(std::wstring_view(L"\"C:\\{x}\" %1", 12))}),
            Value(L"sub", L"n"));
  EXPECT_EQ((RegistryValueSnapshot{REG_SZ, {}}), Value(L"sub", L""));
  EXPECT_EQ((RegistryValueSnapshot{REG_DWORD, {0xcd, 0xab, 0x34, 0x12}}), Value(L"", L"d"));
  EXPECT_EQ((RegistryValueSnapshot{REG_BINARY, {0x01, 0xab, 0xff}}), Value(L"", L"b"));
  EXPECT_EQ((RegistryValueSnapshot{REG_NONE, {}}), Value(L"", L"none"));
  EXPECT_FALSE(test::ListRegistryTree(key_.root(), key_.path())[L""].values.contains(L"x"));

  const std::string key = base::WideToUTF8(key_.path());
  const std::vector<RegistryKeyRecord> expected = {
      {2, key + "\\sub", {{"REG_SZ", "n", "\"C:\\{x}\" %1"}, {"REG_SZ", "", ""}}},
      {1,
       key,
       {{"REG_DWORD", "d", "1234abcd"},
        {"REG_BINARY", "b", "01,ab,ff"},
        {"REG_NONE", "none", ""},
        {"REG_EXPAND_SZ", "x", "%T%"}}},
  };
  EXPECT_EQ(expected, status_.hkcu_keys);
  EXPECT_TRUE(status_.hklm_keys.empty());

  transaction_.RollbackAll();
  EXPECT_FALSE(test::RegistryKeyExists(key_.root(), key_.path()));
}

TEST_F(RegistryEntryRunTest, NothingIsRecordedWhileRecordingIsOff) {
  ASSERT_TRUE(Run(Template(L"{Key}", L"d", REG_DWORD, {.number = 1}, 1)));
  EXPECT_TRUE(status_.hkcu_keys.empty());
}

TEST_F(RegistryEntryRunTest, DeleteKeyRowRemovesTheTreeAndIsNotRecorded) {
  resolver_.status = &status_;
  ASSERT_TRUE(Run(Template(L"{Key}\\a\\b", L"v", REG_DWORD, {.number = 1})));
  status_.hkcu_keys.clear();
  ASSERT_TRUE(Run(Template(L"{Key}\\a", nullptr, kRegDeleteKey, {}, 1)));
  EXPECT_FALSE(test::RegistryKeyExists(key_.root(), key_.Below(L"a")));
  EXPECT_TRUE(status_.hkcu_keys.empty());
}

TEST_F(RegistryEntryRunTest, UnknownTypesAndUnusableKeysGiveNoOperation) {
  resolver_.values[L"Uninstall"] = L"";
  const RegistryEntryTemplate kRows[] = {
      Template(L"{Key}", L"v", REG_LINK, {}),
      Template(L"{Key}", L"v", -3, {}),
      // An uninstall key not chosen yet must not put values into the root.
      Template(L"{Uninstall}", L"DisplayName", REG_SZ, {.text = L"x"}),
      Template(L"{Key}\\\\double", L"v", REG_SZ, {.text = L"x"}),
  };
  for (const RegistryEntryTemplate& row : kRows) {
    std::unique_ptr<Operation> operation = std::make_unique<HeldOperation>();
    EXPECT_FALSE(RegistryEntry(row, &resolver_).CreateOperation(key_.root(), &operation))
        << row.key;
    EXPECT_FALSE(operation);
  }
}

}  // namespace
}  // namespace installer
