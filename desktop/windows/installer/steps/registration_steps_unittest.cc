// The registration steps against a step context of their own, on the real
// registry of the test's prefix. Whatever a step writes is taken back by
// rolling the run's transaction back, as a failed run would.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/command_line.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/test_placeholder_resolver.h"
#include "desktop/windows/installer/service/transactions/test_registry.h"
#include "desktop/windows/installer/steps/clean_registry_step.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "desktop/windows/installer/steps/register_protocol_handlers_step.h"
#include "desktop/windows/installer/steps/setup_registry_step.h"

namespace installer {
namespace {

using test::ListRegistryTree;
using test::RegistryKeyExists;
using test::RegistryTree;

// The parent of every program's uninstall entry, so cleaning up names single entries under it and
// not the key itself.
const std::wstring kUninstallKey = GetUninstallRegistryKey();

// As the engine does: the uninstall key the step chose resolves {Uninstall},
// and recording goes into the new status.
class RegistrationContext : public FakeStepContext {
 public:
  // Reads the uninstall key's name through a pointer at each call, so a name that the step picks
  // in the middle of its run is seen at once. Other names come from the table in the base class.
  class Resolver : public test::TestPlaceholderResolver {
   public:
    std::wstring Resolve(std::wstring_view name) override {
      // With a null pointer, the name falls through to the table, which lets a test set
      // {Uninstall} to a text of its own.
      if (name == L"Uninstall" && uninstall_key_name) return *uninstall_key_name;
      return TestPlaceholderResolver::Resolve(name);
    }
    // Not owned. Points at the context's uninstall_key_name, or is null.
    const std::wstring* uninstall_key_name = nullptr;
  };

  RegistrationContext() {
    // The process id keeps the keys of test processes that run side by side apart: process 4242
    // uses TarnaTest4242 and tarnatest4242.exe.
    const std::wstring id = std::to_wstring(::GetCurrentProcessId());
    // The folder has "{x}" in it on purpose. It looks like a placeholder, and the tests expect it
    // unchanged in what is written, so a value that was put in must not be expanded again.
    resolver.values = {{L"ProgID", L"TarnaTest" + id},
                       {L"Executable", L"tarnatest" + id + L".exe"},
                       {L"Product", L"TarnaTest" + id},
                       {L"InstallFolder", L"C:\\{x}\\Tarna"}};
    resolver.uninstall_key_name = &uninstall_key_name;
  }

  PlaceholderResolver* GetPlaceholderResolver() override { return &resolver; }
  // A non-null status is what recording being on looks like here, so tests can compare the pointer
  // with null after a run to see that the step ended its recording.
  void BeginRegistryRecording() override { resolver.status = &new_status; }
  void EndRegistryRecording() override { resolver.status = nullptr; }

  std::wstring Value(const wchar_t* name) { return resolver.Resolve(name); }

  Resolver resolver;
  // Written by SetupRegistryStep through the pointer its constructor gets, and read back by the
  // resolver.
  std::wstring uninstall_key_name;
};

bool HasRecord(const std::vector<RegistryKeyRecord>& keys, const std::wstring& path, int clean) {
  for (const RegistryKeyRecord& key : keys) {
    // The first record of the path decides, even when a later one has the wanted clean value. The
    // path must match in case too.
    if (key.path == base::WideToUTF8(path)) return key.clean == clean;
  }
  return false;
}

// Any failure, whether the key or the value is missing, reads as "(none)", which keeps it apart
// from a value that holds empty text. A view of 0 means the process's default registry view.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
  base::win::RegKey key;
  std::wstring text;
  if (key.Open(root, path.c_str(), KEY_QUERY_VALUE | view) != ERROR_SUCCESS ||
      key.ReadValue(name, &text) != ERROR_SUCCESS) {
    return L"(none)";
  }
  return text;
}

class SetupRegistryStepTest : public testing::Test {
 protected:
  ~SetupRegistryStepTest() override {
    // The rollback comes first, while the keys it has to restore are still there. The loop then
    // removes the uninstall keys that a test made itself, which no transaction knows of; three
    // suffixes cover the two taken ones and the one the step claims.
    context_.transaction.RollbackAll();
    for (int suffix = 0; suffix < 3; ++suffix)
      test::DeleteRegistryTree(HKEY_CURRENT_USER, BuildUninstallKeyName(suffix), KEY_WOW64_32KEY);
  }

  RegistrationContext context_;
  // Uses the address of context_, so it has to be declared after it.
  SetupRegistryStep step_{&context_, &context_.uninstall_key_name};
  // Starts as failed, so that a success seen later can only have been set by the step.
  StepResult result_{StepResult::kStepFailed};
};

TEST_F(SetupRegistryStepTest, WritesTheTableUnderAFreeUninstallKeyAndRecordsIt) {
  // Takes the names for suffixes 0 and 1, which leaves 2 as the first free one for the step to
  // claim.
  for (int suffix = 0; suffix < 2; ++suffix) {
    base::win::RegKey taken;
    ASSERT_EQ(ERROR_SUCCESS, taken.Create(HKEY_CURRENT_USER, BuildUninstallKeyName(suffix).c_str(),
                                          KEY_WRITE | KEY_WOW64_32KEY));
  }
  const std::wstring classes = L"Software\\Classes\\" + context_.Value(L"ProgID");

  step_.Run(&result_, 0);
  ASSERT_EQ(StepResult::kStepSucceeded, result_.status);
  EXPECT_EQ(BuildUninstallKeyName(2), context_.uninstall_key_name);
  EXPECT_TRUE(context_.uninstall_key_name.ends_with(L"2"));
  // The uninstall entry is read from the 32-bit view, while the class keys below are read from the
  // default one.
  EXPECT_EQ(
      L"\"C:\\{x}\\Tarna\\Starter.exe\",0",
      ReadText(HKEY_CURRENT_USER, context_.uninstall_key_name, L"DisplayIcon", KEY_WOW64_32KEY));
  EXPECT_EQ(L"\"C:\\{x}\\Tarna\\Starter.exe\" -noautoupdate -- \"%1\"",
            ReadText(HKEY_CURRENT_USER, classes + L"\\shell\\open\\command", L"", 0));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, classes + L"\\shell\\open\\ddeexec\\Topic"));
  EXPECT_TRUE(HasRecord(context_.new_status.hkcu_keys, context_.uninstall_key_name, 1));
  EXPECT_TRUE(HasRecord(context_.new_status.hkcu_keys, classes + L"\\shell\\open\\command", 2));
  // All of the run's records are for the current user; a row that went to the machine's hive would
  // show up here.
  EXPECT_TRUE(context_.new_status.hklm_keys.empty());
  EXPECT_EQ(nullptr, context_.resolver.status) << "recording left on";

  context_.transaction.RollbackAll();
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, classes));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, context_.uninstall_key_name, KEY_WOW64_32KEY));
  // This key was there before the step ran, so the rollback must leave it alone.
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, BuildUninstallKeyName(1), KEY_WOW64_32KEY));
}

TEST_F(SetupRegistryStepTest, ACopyOnlyInstallationWritesNothing) {
  context_.new_status.copy_only = true;
  // A marker text: had the step chosen an uninstall key, it would have been overwritten.
  context_.uninstall_key_name = L"untouched";
  step_.Run(&result_, 0);
  EXPECT_EQ(StepResult::kStepSucceeded, result_.status);
  EXPECT_EQ(L"untouched", context_.uninstall_key_name);
  EXPECT_TRUE(context_.transaction.empty());
}

// A user who may change nothing under the uninstall keys.
class NoAccessToUninstallKeys : public SecurityUtilsImpl {
 public:
  // The name is looked at first; other keys get the real answer, so only the uninstall rows are
  // affected.
  bool HasAccess(const std::wstring& name, SE_OBJECT_TYPE type, DWORD access) override {
    return !IsUninstallKey(name) && SecurityUtilsImpl::HasAccess(name, type, access);
  }
  bool GrantAccess(const std::wstring& name, SE_OBJECT_TYPE type, DWORD access, bool permanent,
                   std::unique_ptr<SavedSecurity>* saved) override {
    // Has to refuse as well: a caller denied by HasAccess could otherwise gain the access here.
    return !IsUninstallKey(name) &&
           SecurityUtilsImpl::GrantAccess(name, type, access, permanent, saved);
  }

 private:
  static bool IsUninstallKey(const std::wstring& name) {
    // A prefix match, so it covers the shared key and each entry beneath it, for the current user
    // only.
    return name.starts_with(GetSecurityObjectName(HKEY_CURRENT_USER, GetUninstallRegistryKey()));
  }
};

// The uninstall entry is what makes the installation removable: a row of it
// that cannot be written fails the step, where other rows would not, and so
// does an uninstall key that cannot be claimed, which is named in the result.
TEST_F(SetupRegistryStepTest, AnUnwritableUninstallEntryFailsTheStep) {
  const std::wstring denied = GetUninstallRegistryKey() + L"\\Denied";
  // In the first case {Uninstall} resolves to empty text with access left as it is: writing a row
  // fails and no path is reported. In the second, access to the uninstall keys is denied, so
  // claiming the first one, suffix 0, fails and its name is reported.
  const struct {
    std::wstring key;
    bool deny;
    std::wstring reported_path;
  } cases[] = {
      {L"", false, L""},
      {denied, true, GetSecurityObjectName(HKEY_CURRENT_USER, BuildUninstallKeyName(0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Both lambdas are wrapped in SecurityUtilsFactory because each has a type of its own, and the
    // conditional operator needs a common one.
    SecurityUtilsFactory previous = SetSecurityUtilsFactory(
        c.deny ? SecurityUtilsFactory([]() -> std::unique_ptr<SecurityUtils> {
          return std::make_unique<NoAccessToUninstallKeys>();
        })
               : SecurityUtilsFactory([]() -> std::unique_ptr<SecurityUtils> {
                   return std::make_unique<SecurityUtilsImpl>();
                 }));
    // Clears what the case before left, so that the check for an empty transaction speaks of this
    // run alone.
    context_.transaction.RollbackAll();
    // Makes the resolver use the table entry set on the next line instead of the name the step
    // chooses.
    context_.resolver.uninstall_key_name = nullptr;
    context_.resolver.values[L"Uninstall"] = c.key;
    step_.Run(&result_, 0);
    // Put back straight after the run, since the factory is shared by the whole process and later
    // tests need the former one.
    SetSecurityUtilsFactory(previous);
    EXPECT_EQ(StepResult::kStepFailed, result_.status);
    EXPECT_EQ(kResultFailed, result_.error.code);
    // The operation's explanation comes first, the step's line last.
    EXPECT_TRUE(result_.error.message.ends_with("\nFailed writing uninstallation information"))
        << result_.error.message;
    EXPECT_EQ(c.reported_path, result_.error.path);
    // A denied claim comes before anything is written, so the transaction is empty. In the other
    // case, the rows written before the failing one are still in it.
    EXPECT_EQ(c.deny, context_.transaction.empty()) << "what was done stays for the rollback";
    EXPECT_EQ(nullptr, context_.resolver.status) << "recording left on";
  }
  context_.transaction.RollbackAll();
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, denied, KEY_WOW64_32KEY));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, BuildUninstallKeyName(0), KEY_WOW64_32KEY));
}

class CleanRegistryStepTest : public testing::Test {
 protected:
  // The foreign entry starts with the same product name as ours, as in "TarnaTest4242 Other
  // Product" beside "TarnaTest4242 9.9", so a comparison of the name's beginning cannot tell them
  // apart.
  CleanRegistryStepTest()
      : classes_(L"Software\\Classes\\" + context_.Value(L"ProgID")),
        app_paths_(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" +
                   context_.Value(L"Executable")),
        uninstall_(kUninstallKey + L"\\" + context_.Value(L"Product") + L" 9.9"),
        foreign_(kUninstallKey + L"\\" + context_.Value(L"Product") + L" Other Product") {}
  ~CleanRegistryStepTest() override {
    // Rolled back before the trees are deleted, because the rollback may bring back keys that the
    // step removed.
    context_.transaction.RollbackAll();
    for (const auto& [root, path, view] : Keys()) test::DeleteRegistryTree(root, path, view);
  }

  static void Write(HKEY root, const std::wstring& path, const wchar_t* name,
                    const wchar_t* text = L"x", REGSAM view = 0) {
    base::win::RegKey key;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(root, path.c_str(), KEY_SET_VALUE | view));
    ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(name, text));
  }

  // An uninstall entry whose command runs |program|.
  static void WriteUninstallEntry(HKEY root, const std::wstring& path, const wchar_t* program) {
    Write(root, path, L"DisplayName", L"x", KEY_WOW64_32KEY);
    // The temporary string lives until the end of the whole statement, so its c_str() stays valid
    // throughout the call.
    Write(root, path, L"UninstallString",
          (L"\"" + std::wstring(program) + L"\" /uninstall").c_str(), KEY_WOW64_32KEY);
  }

  // The keys that both the clean-up and Snapshot go through: five of the current user in the
  // default view, then two roots by two entries by two views, eight more, 13 in all.
  std::vector<std::tuple<HKEY, std::wstring, REGSAM>> Keys() const {
    std::vector<std::tuple<HKEY, std::wstring, REGSAM>> keys;
    for (const std::wstring& path : {classes_, app_paths_, std::wstring(kExtension),
                                     std::wstring(kProtocol), std::wstring(kPlanted)}) {
      keys.emplace_back(HKEY_CURRENT_USER, path, 0);
    }
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const std::wstring& path : {uninstall_, foreign_}) {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) keys.emplace_back(root, path, view);
      }
    }
    return keys;
  }

  RegistryTree Snapshot() const {
    RegistryTree tree;
    for (const auto& [root, path, view] : Keys()) {
      for (auto& [relative, key] : ListRegistryTree(root, path, view)) {
        // Root and view are part of the name, so one path in two hives or in two views gives
        // separate entries instead of one overwriting the other.
        tree[std::to_wstring(reinterpret_cast<uintptr_t>(root)) + path + std::to_wstring(view) +
             L"|" + relative] = key;
      }
    }
    return tree;
  }

  // A file type and a protocol that the default-browser rows claim, and a
  // key of no row at all.
  static constexpr wchar_t kExtension[] = L"Software\\Classes\\.xht";
  static constexpr wchar_t kProtocol[] = L"Software\\Classes\\ftp";
  static constexpr wchar_t kPlanted[] = L"Software\\TarnaPlanted";

  // Declared first because the strings below are initialised from its values.
  RegistrationContext context_;
  const std::wstring classes_;
  const std::wstring app_paths_;
  const std::wstring uninstall_;
  const std::wstring foreign_;
};

TEST_F(CleanRegistryStepTest, RemovesWhatWasRecordedAndNeverASharedKey) {
  const std::string prog_id = base::WideToUTF8(context_.Value(L"ProgID"));
  // A list that several programs share: it gets our ProgID, with no data, and another program's
  // value. Only ours may go.
  const std::wstring open_with = std::wstring(kExtension) + L"\\OpenWithProgIDs";
  Write(HKEY_CURRENT_USER, classes_ + L"\\shell\\open\\command", L"");
  // A sibling that no record names. It has to keep the shell key alive while shell\open goes.
  Write(HKEY_CURRENT_USER, classes_ + L"\\shell\\print", L"");
  base::win::RegKey open_with_key;
  ASSERT_EQ(ERROR_SUCCESS,
            open_with_key.Create(HKEY_CURRENT_USER, open_with.c_str(), KEY_SET_VALUE));
  ASSERT_EQ(ERROR_SUCCESS,
            open_with_key.WriteValue(context_.Value(L"ProgID").c_str(), nullptr, 0, REG_NONE));
  Write(HKEY_CURRENT_USER, open_with, L"Other");
  WriteUninstallEntry(HKEY_LOCAL_MACHINE, uninstall_, L"C:\\{x}\\Tarna\\Starter.exe");
  // The same path in the 64-bit view, which has to outlive the removal of the entry in the 32-bit
  // view.
  Write(HKEY_LOCAL_MACHINE, uninstall_, L"Native", L"x", KEY_WOW64_64KEY);
  // Another program's entry, under the shared key that a damaged record
  // names as its parent, and another program whose name begins like ours.
  Write(HKEY_CURRENT_USER, std::wstring(kUninstallKey) + L"\\Other 1.0", L"DisplayName", L"x",
        KEY_WOW64_32KEY);
  // Recorded below as if it were ours, but its command runs a program outside the installation
  // folder.
  WriteUninstallEntry(HKEY_LOCAL_MACHINE, foreign_, L"C:\\Other\\uninstall.exe");
  const RegistryTree before = Snapshot();

  const std::string command = base::WideToUTF8(classes_ + L"\\shell\\open\\command");
  const std::string uninstall = base::WideToUTF8(uninstall_);
  InstallationStatus& status = context_.existing_status.emplace(kStatusSourcePrimary);
  // The first two records are sound, although the second also names the other program's value. The
  // rest must have no effect at all.
  status.hkcu_keys = {
      {2, command, {{"REG_SZ", "", "x"}}},
      {0, base::WideToUTF8(open_with), {{"REG_NONE", prog_id, ""}, {"REG_SZ", "Other", "x"}}},
      // Damaged records: each would take a key that other programs share.
      {3, base::WideToUTF8(open_with), {}},
      {9, base::WideToUTF8(open_with), {}},
      {1, "Software", {}},
      {1, "Software\\Classes", {}},
      {2, base::WideToUTF8(kUninstallKey) + "\\Other 1.0", {}},
      {1, "", {}},
      {1, "..\\Software", {}},
      {1, "HKEY_CURRENT_USER\\Software", {}},
  };
  // Both entries are recorded in the same way, so the record alone cannot decide which one goes.
  status.hklm_keys = {{1, uninstall, {{"REG_SZ", "DisplayName", "x"}}},
                      {1, base::WideToUTF8(foreign_), {{"REG_SZ", "DisplayName", "x"}}}};

  CleanRegistryStep step(&context_);
  StepResult result(StepResult::kStepFailed);
  step.Run(&result, 0);
  EXPECT_EQ(StepResult::kStepSucceeded, result.status);

  // Only the command key was recorded, but its parent, which holds nothing else, is expected to go
  // with it.
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, classes_ + L"\\shell\\open"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, classes_ + L"\\shell\\print"));
  EXPECT_EQ(L"(none)",
            ReadText(HKEY_CURRENT_USER, open_with, context_.Value(L"ProgID").c_str(), 0));
  // This value was recorded with the data it still holds and stays all the same, as it is not the
  // installation's own.
  EXPECT_EQ(L"x", ReadText(HKEY_CURRENT_USER, open_with, L"Other", 0));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\Classes"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey, KEY_WOW64_32KEY));
  // The uninstall entry goes from the 32-bit view only.
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, uninstall_, KEY_WOW64_32KEY));
  EXPECT_EQ(L"x", ReadText(HKEY_LOCAL_MACHINE, uninstall_, L"Native", KEY_WOW64_64KEY));
  EXPECT_EQ(L"x", ReadText(HKEY_LOCAL_MACHINE, foreign_, L"DisplayName", KEY_WOW64_32KEY));

  context_.transaction.RollbackAll();
  // Compares every key in Keys(), so a removal that was not undone in either view would show.
  EXPECT_EQ(before, Snapshot());
}

// Records of values, as a planted status could hold them: only a value that
// one of the installation's rows writes, and that still holds what that row
// writes, is removed, whatever its type.
TEST_F(CleanRegistryStepTest, OnlyValuesTheRowsWriteAndThatStillHoldTheirDataGo) {
  base::win::RegKey planted;
  ASSERT_EQ(ERROR_SUCCESS, planted.Create(HKEY_CURRENT_USER, kPlanted, KEY_SET_VALUE));
  ASSERT_EQ(ERROR_SUCCESS, planted.WriteValue(L"Shell", L"explorer.exe"));
  // Recorded below as "00000002": the records keep a DWORD as eight digits of text.
  ASSERT_EQ(ERROR_SUCCESS, planted.WriteValue(L"Start", DWORD{2}));
  // App Paths rows: the default value holds what the row writes, "Path"
  // has been changed since; "Other" is written by no row.
  const std::wstring starter = L"\"C:\\{x}\\Tarna\\Starter.exe\"";
  Write(HKEY_CURRENT_USER, app_paths_, L"", starter.c_str());
  // The record below repeats this changed text. Matching the record is therefore not enough; the
  // data must also be what the row would write.
  Write(HKEY_CURRENT_USER, app_paths_, L"Path", L"C:\\Elsewhere");
  Write(HKEY_CURRENT_USER, app_paths_, L"Other", L"x");
  const std::string app_paths = base::WideToUTF8(app_paths_);
  InstallationStatus& status = context_.existing_status.emplace(kStatusSourcePrimary);
  // Every record agrees with the registry as it stands, so whatever stays is kept because of the
  // rows and not because of a mismatch with the status.
  status.hkcu_keys = {
      {0,
       base::WideToUTF8(kPlanted),
       {{"REG_SZ", "Shell", "explorer.exe"}, {"REG_DWORD", "Start", "00000002"}}},
      {0,
       app_paths,
       {{"REG_SZ", "", base::WideToUTF8(starter)},
        {"REG_SZ", "Path", "C:\\Elsewhere"},
        {"REG_SZ", "Other", "x"}}},
  };

  StepResult result(StepResult::kStepFailed);
  CleanRegistryStep(&context_).Run(&result, 0);
  EXPECT_EQ(StepResult::kStepSucceeded, result.status);
  EXPECT_EQ(L"explorer.exe", ReadText(HKEY_CURRENT_USER, kPlanted, L"Shell", 0));
  DWORD start = 0;
  EXPECT_EQ(ERROR_SUCCESS, base::win::RegKey(HKEY_CURRENT_USER, kPlanted, KEY_QUERY_VALUE)
                               .ReadValueDW(L"Start", &start));
  // The one value of the five that a row writes and that still holds the row's data.
  EXPECT_EQ(L"(none)", ReadText(HKEY_CURRENT_USER, app_paths_, L"", 0));
  EXPECT_EQ(L"C:\\Elsewhere", ReadText(HKEY_CURRENT_USER, app_paths_, L"Path", 0));
  EXPECT_EQ(L"x", ReadText(HKEY_CURRENT_USER, app_paths_, L"Other", 0));
}

TEST_F(CleanRegistryStepTest, HandlerValuesGoAtUninstallationOnlyAndOnlyWhileTheyAreOurs) {
  const std::wstring prog_id = context_.Value(L"ProgID");
  const std::wstring command = std::wstring(kProtocol) + L"\\shell\\open\\command";
  base::win::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kExtension, KEY_SET_VALUE));
  // A null name addresses the key's default value, which for a file extension names the class that
  // opens it.
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(nullptr, prog_id.c_str()));
  // Recorded with just this data, yet expected to stay in both runs and to be dropped from the
  // records that the upgrade keeps.
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(L"Content Type", L"text/plain"));
  ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kProtocol, KEY_SET_VALUE));
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValue(L"EditFlags", DWORD{2}));
  // Since the installation, another browser has taken the open command.
  Write(HKEY_CURRENT_USER, command, L"");
  InstallationStatus& status = context_.existing_status.emplace(kStatusSourcePrimary);
  const RegistryKeyRecord handler{
      kCleanValuesAtUninstallOnly,
      base::WideToUTF8(kExtension),
      {{"REG_SZ", "", base::WideToUTF8(prog_id)}, {"REG_SZ", "Content Type", "text/plain"}}};
  const RegistryKeyRecord protocol{kCleanValuesAtUninstallOnly,
                                   base::WideToUTF8(kProtocol),
                                   {{"REG_DWORD", "EditFlags", "00000002"}}};
  // The record says "ours" while the registry holds "x", so the value now belongs to someone else.
  const RegistryKeyRecord taken{
      kCleanValuesAtUninstallOnly, base::WideToUTF8(command), {{"REG_SZ", "", "ours"}}};
  status.hkcu_keys = {handler, protocol, taken};

  // An upgrade keeps the user's default browser, and the records of what is
  // still ours.
  context_.settings.operation = InstallOperation::kUpgrade;
  const RegistryTree before = Snapshot();
  StepResult result(StepResult::kStepFailed);
  CleanRegistryStep(&context_).Run(&result, 0);
  EXPECT_EQ(before, Snapshot());
  // Of the handler's two values only the first is carried over, the protocol record is kept whole,
  // and the record of the open command that was taken over is gone.
  const std::vector<RegistryKeyRecord> kept = {
      {kCleanValuesAtUninstallOnly, handler.path, {handler.values[0]}}, protocol};
  EXPECT_EQ(kept, context_.new_status.hkcu_keys);

  context_.settings.operation = InstallOperation::kUninstall;
  // Runs on the same context and the same existing status, so the changed operation is the only
  // reason for the values to go now.
  CleanRegistryStep(&context_).Run(&result, 0);
  EXPECT_EQ(StepResult::kStepSucceeded, result.status);
  EXPECT_EQ(L"(none)", ReadText(HKEY_CURRENT_USER, kExtension, L"", 0));
  EXPECT_FALSE(
      base::win::RegKey(HKEY_CURRENT_USER, kProtocol, KEY_QUERY_VALUE).HasValue(L"EditFlags"));
  EXPECT_EQ(L"text/plain", ReadText(HKEY_CURRENT_USER, kExtension, L"Content Type", 0));
  EXPECT_EQ(L"x", ReadText(HKEY_CURRENT_USER, command, L"", 0));
}

// The running installer's installation, which is only asked to become the
// default for a scheme.
class DefaultForRecorder : public FolderBrowserInstallation {
 public:
  DefaultForRecorder() : FolderBrowserInstallation(base::FilePath(L"C:\\Tarna")) {}
  // Notes the request and reports success without writing to the registry, so the machine's real
  // defaults stay as they are. The suffix shows which of the two scopes was asked for.
  bool SetDefaultFor(const std::wstring& name, bool machine) override {
    asked.push_back(name + (machine ? L" machine" : L" user"));
    return true;
  }
  // Static because the instances are made by the factory, out of the tests' reach. The fixture
  // clears it, or one test would see the requests of another.
  static inline std::vector<std::wstring> asked;
};

class RegisterProtocolHandlersStepTest : public testing::Test {
 protected:
  // The members are initialised in the order of their declaration: key_ is built from client_, and
  // the factory that was replaced is kept for the destructor to put back.
  RegisterProtocolHandlersStepTest()
      : client_(base::UTF8ToWide(branding::GetProgId())),
        key_(L"SOFTWARE\\Clients\\StartMenuInternet\\" + client_ +
             L"\\Capabilities\\URLAssociations"),
        previous_factory_(
            BrowserInstallation::SetCurrentFactory([]() -> std::unique_ptr<BrowserInstallation> {
              return std::make_unique<DefaultForRecorder>();
            })) {
    base::CommandLine::Init();
    DefaultForRecorder::asked.clear();
    InstallationStatus& status = context_.existing_status.emplace(kStatusSourcePrimary);
    // Stored in lower case, so the step finds the key only if it compares paths without regard to
    // case.
    status.hklm_keys = {{1, base::ToLowerASCII(base::WideToUTF8(key_)), {}}};
  }
  ~RegisterProtocolHandlersStepTest() override {
    BrowserInstallation::SetCurrentFactory(previous_factory_);
    base::CommandLine::ForCurrentProcess()->RemoveSwitch(switches::kRegisterAsProtocolHandler);
    context_.transaction.RollbackAll();
  }

  // What the step wrote for |scheme|, then taken back.
  std::wstring Register(const std::wstring& scheme) {
    base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
    // The command line is shared by the process and Register runs many times, so the value of the
    // call before is taken off first.
    command_line->RemoveSwitch(switches::kRegisterAsProtocolHandler);
    command_line->AppendSwitchNative(switches::kRegisterAsProtocolHandler, scheme);
    RegisterProtocolHandlersStep step(&context_);
    StepResult result(StepResult::kStepFailed);
    step.Run(&result, 0);
    EXPECT_EQ(StepResult::kStepSucceeded, result.status);
    // Both readings must come before the rollback, which removes the key together with the value.
    const std::wstring written = ReadText(HKEY_LOCAL_MACHINE, key_, scheme.c_str(), 0);
    const bool key_created = RegistryKeyExists(HKEY_LOCAL_MACHINE, key_);
    context_.transaction.RollbackAll();
    // Guarantees that the next call starts without the key; otherwise a refused scheme could look
    // as if it had created it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key_));
    // "(no key)" means that nothing was written at all, while "(none)" would mean a key without
    // the scheme's value.
    return key_created ? written : L"(no key)";
  }

  RegistrationContext context_;
  const std::wstring client_;
  const std::wstring key_;
  const BrowserInstallation::Factory previous_factory_;
};

TEST_F(RegisterProtocolHandlersStepTest, OnlyAUrlSchemeIsRegistered) {
  // A key left over would make every refused scheme below look registered, so the test stops here.
  ASSERT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key_)) << "left from an earlier run";
  EXPECT_EQ(client_, Register(L"tarna-web+x.1"));
  // Registered, the browser becomes the user's default for the scheme.
  EXPECT_EQ(std::vector<std::wstring>{L"tarna-web+x.1 user"}, DefaultForRecorder::asked);
  // Each breaks one rule or more: no text, a digit or "-" in front, a character outside the set
  // such as a backslash, "*", a space or ":", and letters outside ASCII.
  for (const wchar_t* scheme : {L"", L"1abc", L"-abc", L"a\\b", L"..\\..\\Run", L"web*", L"a b",
                                L"mailto:", L"\x00e9t\x00e9"}) {
    EXPECT_EQ(L"(no key)", Register(scheme)) << scheme;
  }
  // One character above the limit of 64, and otherwise a valid scheme.
  EXPECT_EQ(L"(no key)", Register(std::wstring(65, L'a')));
  // Still the one request from the accepted scheme, so the refused ones never got as far as asking
  // for the default.
  EXPECT_EQ(1u, DefaultForRecorder::asked.size());
}

TEST_F(RegisterProtocolHandlersStepTest, NothingIsWrittenWithoutTheRecordedKey) {
  // There is still a status, but it has no record of the key, so the step stops after the scheme
  // has passed.
  context_.existing_status->hklm_keys.clear();
  EXPECT_EQ(L"(no key)", Register(L"web"));
  // With no status at all, the step returns before it reads the command line.
  context_.existing_status.reset();
  EXPECT_EQ(L"(no key)", Register(L"web"));
}

}  // namespace
}  // namespace installer
