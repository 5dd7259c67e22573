// The registry operations on the real registry of the test's prefix, as a
// transaction runs, rolls back and commits them.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"
#include "desktop/windows/installer/service/transactions/create_reg_key_operation.h"
#include "desktop/windows/installer/service/transactions/delete_reg_key_operation.h"
#include "desktop/windows/installer/service/transactions/test_registry.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {
namespace {

using namespace std::string_literals;
using test::ListRegistryTree;
using test::RegistryKeyExists;
using test::RegistryTree;
using test::RegistryValueSnapshot;

// Everyone may read; nobody may write, create sub-keys or delete.
constexpr wchar_t kReadOnlyAccessList[] = L"D:P(A;;KR;;;WD)";
// Nobody may set values, whatever the parent passes on.
constexpr wchar_t kDenySetValueAccessList[] = L"D:(D;;0x2;;;WD)(A;;KA;;;WD)";
constexpr wchar_t kFullAccessList[] = L"D:P(A;;KA;;;WD)";

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// As an administrator would set it: an access list that is not protected
// also gets the entries the parent passes on.
void SetAccessList(HKEY root, const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  ASSERT_TRUE(
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw, nullptr));
  base::win::ScopedLocalAlloc descriptor(raw);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(raw, &control, &revision));
  const SECURITY_INFORMATION information =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring name = GetSecurityObjectName(root, path);
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            ::SetNamedSecurityInfoW(name.data(), SE_REGISTRY_KEY, information, nullptr, nullptr,
                                    dacl, nullptr));
}

void WriteRaw(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
              const std::vector<uint8_t>& data, REGSAM view = 0) {
  base::win::RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Create(root, path.c_str(), KEY_SET_VALUE | view));
  ASSERT_EQ(ERROR_SUCCESS,
            key.WriteValue(name, data.data(), static_cast<DWORD>(data.size()), type));
}

class RegistryOperationsTest : public testing::Test {
 protected:
  std::unique_ptr<Operation> SetValue(const std::wstring& path, const wchar_t* name, DWORD type,
                                      const std::vector<uint8_t>& data, REGSAM view = 0) {
    return std::make_unique<ChangeRegValueOperation>(key_.root(), path, name, data.data(), type,
                                                     static_cast<DWORD>(data.size()), view);
  }
  std::unique_ptr<Operation> DeleteValue(const std::wstring& path, const wchar_t* name) {
    return std::make_unique<ChangeRegValueOperation>(key_.root(), path, name, nullptr,
                                                     ChangeRegValueOperation::kDeleteValue, 0, 0);
  }
  RegistryTree Tree() const { return ListRegistryTree(key_.root(), key_.path()); }

  test::ScopedTestRegistryKey key_{HKEY_CURRENT_USER, L"Operations"};
  Transaction transaction_;
  InstallerError error_;
};

TEST_F(RegistryOperationsTest, ValueUnderMissingKeysCreatesThemAndRollbackRemovesOnlyThose) {
  WriteRaw(key_.root(), key_.path(), L"kept", REG_DWORD, {1, 0, 0, 0});
  const RegistryTree before = Tree();

  ASSERT_TRUE(
      transaction_.Run(SetValue(key_.Below(L"a\\b"), L"v", REG_SZ, Bytes("x\0\0\0"s)), &error_));
  EXPECT_EQ(2u, transaction_.size());  // The key creation, then the value.
  EXPECT_EQ((RegistryValueSnapshot{REG_SZ, Bytes("x\0\0\0"s)}), Tree()[L"a\\b"].values[L"v"]);

  transaction_.RollbackAll();
  EXPECT_EQ(before, Tree());
}

TEST_F(RegistryOperationsTest, CommitKeepsTheNewValue) {
  ASSERT_TRUE(transaction_.Run(SetValue(key_.Below(L"a"), L"", REG_BINARY, {7, 8}), &error_));
  transaction_.Commit();
  EXPECT_EQ((RegistryValueSnapshot{REG_BINARY, {7, 8}}), Tree()[L"a"].values[L""]);
}

// Old values as odd as the registry allows: text without its terminator
// and an odd byte count, and a value of no bytes at all.
TEST_F(RegistryOperationsTest, RollbackPutsBackTheOldValueByteForByte) {
  struct Case {
    const wchar_t* name;
    DWORD old_type;
    std::vector<uint8_t> old_data;
  };
  const Case kCases[] = {
      {L"text", REG_SZ, Bytes("abc")},
      {L"empty", REG_NONE, {}},
      {L"", REG_BINARY, {0, 255, 1}},
  };
  for (const Case& c : kCases) WriteRaw(key_.root(), key_.path(), c.name, c.old_type, c.old_data);
  const RegistryTree before = Tree();

  for (const Case& c : kCases)
    ASSERT_TRUE(transaction_.Run(SetValue(key_.path(), c.name, REG_DWORD, {9, 0, 0, 0}), &error_));
  ASSERT_TRUE(transaction_.Run(SetValue(key_.path(), L"new", REG_SZ, Bytes("n")), &error_));
  ASSERT_TRUE(transaction_.Run(DeleteValue(key_.path(), L"text"), &error_));
  EXPECT_FALSE(Tree()[L""].values.contains(L"text"));
  EXPECT_EQ((RegistryValueSnapshot{REG_DWORD, {9, 0, 0, 0}}), Tree()[L""].values[L"empty"]);

  transaction_.RollbackAll();
  EXPECT_EQ(before, Tree());
}

TEST_F(RegistryOperationsTest, DeletingAMissingValueChangesNothing) {
  ASSERT_TRUE(transaction_.Run(DeleteValue(key_.Below(L"missing\\deeper"), L"v"), &error_));
  EXPECT_FALSE(RegistryKeyExists(key_.root(), key_.path()));

  WriteRaw(key_.root(), key_.path(), L"other", REG_SZ, Bytes("o"));
  const RegistryTree before = Tree();
  ASSERT_TRUE(transaction_.Run(DeleteValue(key_.path(), L"v"), &error_));
  transaction_.RollbackAll();
  EXPECT_EQ(before, Tree());
}

TEST_F(RegistryOperationsTest, ValueOnADeniedKeyIsWrittenAndTheAccessListPutBackAtCommit) {
  const std::wstring locked = key_.Below(L"locked");
  WriteRaw(key_.root(), locked, L"v", REG_SZ, Bytes("old"));
  SetAccessList(key_.root(), locked, kDenySetValueAccessList);
  base::win::RegKey probe;
  ASSERT_EQ(ERROR_ACCESS_DENIED, probe.Open(key_.root(), locked.c_str(), KEY_SET_VALUE));
  const std::vector<uint8_t> security = Tree()[L"locked"].security;

  ASSERT_TRUE(transaction_.Run(SetValue(locked, L"v", REG_SZ, Bytes("new")), &error_));
  EXPECT_EQ(Bytes("new"), Tree()[L"locked"].values[L"v"].data);
  transaction_.Commit();

  EXPECT_EQ(Bytes("new"), Tree()[L"locked"].values[L"v"].data);
  EXPECT_EQ(security, Tree()[L"locked"].security);
  SetAccessList(key_.root(), locked, kFullAccessList);
}

// A user whose access lists cannot be changed.
class NoGrant : public SecurityUtilsImpl {
 public:
  bool GrantAccess(const std::wstring&, SE_OBJECT_TYPE, DWORD, bool,
                   std::unique_ptr<SavedSecurity>*) override {
    return false;
  }
};

TEST_F(RegistryOperationsTest, AValueThatCannotBeWrittenNamesItsKeyAndStaysAsItWas) {
  const std::wstring locked = key_.Below(L"locked");
  WriteRaw(key_.root(), locked, L"v", REG_SZ, Bytes("old"));
  SetAccessList(key_.root(), locked, kDenySetValueAccessList);
  SecurityUtilsFactory previous = SetSecurityUtilsFactory(
      []() -> std::unique_ptr<SecurityUtils> { return std::make_unique<NoGrant>(); });

  EXPECT_FALSE(transaction_.Run(SetValue(locked, L"v", REG_SZ, Bytes("new")), &error_));
  SetSecurityUtilsFactory(previous);
  SetAccessList(key_.root(), locked, kFullAccessList);

  EXPECT_EQ(error_.path, GetSecurityObjectName(key_.root(), locked));
  EXPECT_EQ(error_.message, "Cannot change the value v of " + base::WideToUTF8(error_.path));
  EXPECT_EQ(Bytes("old"), Tree()[L"locked"].values[L"v"].data);
  EXPECT_TRUE(transaction_.empty());
}

// Three levels with values of several types, one key whose access list
// lets nobody delete it, and one with an access list of its own.
TEST_F(RegistryOperationsTest, DeletedTreeIsRebuiltWithValuesAndAccessLists) {
  const std::wstring top = key_.Below(L"top");
  WriteRaw(key_.root(), top, L"", REG_SZ, Bytes("d\0\0\0"s));
  WriteRaw(key_.root(), top, L"n", REG_DWORD, {5, 0, 0, 0});
  WriteRaw(key_.root(), top + L"\\one", L"b", REG_BINARY, {1, 2, 3});
  WriteRaw(key_.root(), top + L"\\one", L"e", REG_EXPAND_SZ, Bytes("%T%\0\0"s));
  WriteRaw(key_.root(), top + L"\\one\\two", L"z", REG_NONE, {});
  WriteRaw(key_.root(), top + L"\\one\\two", L"m", REG_MULTI_SZ, Bytes("a\0\0\0\0\0"s));
  WriteRaw(key_.root(), top + L"\\other", L"s", REG_SZ, Bytes("s\0\0\0"s));
  SetAccessList(key_.root(), top + L"\\other", kFullAccessList);
  SetAccessList(key_.root(), top + L"\\one\\two", kReadOnlyAccessList);
  const RegistryTree before = Tree();

  ASSERT_TRUE(
      transaction_.Run(std::make_unique<DeleteRegKeyOperation>(key_.root(), top, 0), &error_));
  EXPECT_FALSE(RegistryKeyExists(key_.root(), top));

  // Back as it was, values and access lists, except that the key nobody could
  // delete keeps the access that the deletion granted for good.
  transaction_.RollbackAll();
  RegistryTree after = Tree();
  const std::wstring granted = L"top\\one\\two";
  EXPECT_NE(before.at(granted).security, after[granted].security);
  after[granted].security = before.at(granted).security;
  EXPECT_EQ(before, after);

  ASSERT_TRUE(
      transaction_.Run(std::make_unique<DeleteRegKeyOperation>(key_.root(), top, 0), &error_));
  transaction_.Commit();
  EXPECT_FALSE(RegistryKeyExists(key_.root(), top));
}

TEST_F(RegistryOperationsTest, KeysThatAreThereOrMissingNeedNothing) {
  WriteRaw(key_.root(), key_.path(), L"v", REG_SZ, Bytes("v"));
  const RegistryTree before = Tree();

  ASSERT_TRUE(transaction_.Run(
      std::make_unique<DeleteRegKeyOperation>(key_.root(), key_.Below(L"missing"), 0), &error_));
  ASSERT_TRUE(transaction_.Run(std::make_unique<CreateRegKeyOperation>(key_.root(), key_.path(), 0),
                               &error_));
  transaction_.RollbackAll();
  EXPECT_EQ(before, Tree());
}

// Claiming a name is making its key: a key that is there, whoever made it,
// is refused and left as it was, with nothing of it to roll back.
TEST_F(RegistryOperationsTest, AKeyClaimedAsNewIsRefusedWhenItIsThere) {
  WriteRaw(key_.root(), key_.Below(L"taken"), L"owner", REG_SZ, Bytes("other"));
  const RegistryTree before = Tree();
  auto claim = [this](const wchar_t* name) {
    return std::make_unique<CreateRegKeyOperation>(key_.root(), key_.Below(name), 0,
                                                   CreateRegKeyOperation::Claim::kMustBeNew);
  };

  EXPECT_FALSE(transaction_.Run(claim(L"taken"), &error_));
  EXPECT_EQ(GetSecurityObjectName(key_.root(), key_.Below(L"taken")), error_.path);
  ASSERT_TRUE(transaction_.Run(claim(L"free"), &error_));
  EXPECT_TRUE(RegistryKeyExists(key_.root(), key_.Below(L"free")));
  transaction_.RollbackAll();
  EXPECT_EQ(before, Tree());
}

TEST_F(RegistryOperationsTest, AnEmptyKeyPathNeverDeletesTheRoot) {
  WriteRaw(key_.root(), key_.Below(L"child"), L"v", REG_SZ, Bytes("v"));
  base::win::RegKey root;
  ASSERT_EQ(ERROR_SUCCESS, root.Open(key_.root(), key_.path().c_str(), KEY_ALL_ACCESS));
  const RegistryTree before = Tree();

  EXPECT_FALSE(
      transaction_.Run(std::make_unique<DeleteRegKeyOperation>(root.Handle(), L"", 0), &error_));
  EXPECT_EQ(before, Tree());
  EXPECT_TRUE(error_.message.starts_with("Refusing to delete the root ")) << error_.message;
}

// A 32-bit process writes and deletes the 32-bit view of HKLM\Software by
// default; the operations keep to the view they are given, and so leave
// the 64-bit view's key of the same name alone.
TEST(RegistryOperationsViewTest, OperationsKeepToTheirView) {
  ASSERT_EQ(base::win::OSInfo::WOW64_ENABLED, base::win::OSInfo::GetInstance().wow64_status())
      << "The test prefix must be a 64-bit one";
  test::ScopedTestRegistryKey key(HKEY_LOCAL_MACHINE, L"View");
  WriteRaw(key.root(), key.path(), L"native", REG_SZ, Bytes("64"), KEY_WOW64_64KEY);
  const RegistryTree native = ListRegistryTree(key.root(), key.path(), KEY_WOW64_64KEY);
  Transaction transaction;
  InstallerError error;

  const std::vector<uint8_t> data = Bytes("32");
  ASSERT_TRUE(transaction.Run(
      std::make_unique<ChangeRegValueOperation>(key.root(), key.Below(L"a"), L"v", data.data(),
                                                REG_SZ, 2, KEY_WOW64_32KEY),
      &error));
  EXPECT_TRUE(RegistryKeyExists(key.root(), key.Below(L"a"), KEY_WOW64_32KEY));
  EXPECT_EQ(native, ListRegistryTree(key.root(), key.path(), KEY_WOW64_64KEY));
  transaction.RollbackAll();
  EXPECT_FALSE(RegistryKeyExists(key.root(), key.path(), KEY_WOW64_32KEY));

  WriteRaw(key.root(), key.path(), L"wow", REG_SZ, Bytes("32"), KEY_WOW64_32KEY);
  ASSERT_TRUE(transaction.Run(
      std::make_unique<DeleteRegKeyOperation>(key.root(), key.path(), KEY_WOW64_32KEY), &error));
  transaction.Commit();
  EXPECT_FALSE(RegistryKeyExists(key.root(), key.path(), KEY_WOW64_32KEY));
  EXPECT_EQ(native, ListRegistryTree(key.root(), key.path(), KEY_WOW64_64KEY));
}

}  // namespace
}  // namespace installer
