#include "desktop/windows/installer/service/security_utils.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/shared_object_security.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {
namespace {

// The standard user that the machine running the tests cannot provide.
class StandardUserSecurityUtils : public SecurityUtilsImpl {
 public:
  bool IsUserAdmin(bool) override { return admin; }
  bool admin = false;
};

// The entries of |dacl| that give the current user full control on the
// folder and everything below it: what the helper adds.
int CountUserGrants(PACL dacl) {
  std::vector<BYTE> user_sid;
  if (!GetProcessUserSid(&user_sid)) return -1;
  PSID user = user_sid.data();
  int grants = 0;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) &&
        ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        (ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
            (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) &&
        (ace->Mask & (GENERIC_ALL | FILE_ALL_ACCESS)) && ::EqualSid(user, &ace->SidStart)) {
      ++grants;
    }
  }
  return grants;
}

// The helper and GrantAccess add their entry the same way; a null list,
// which lets everyone in, is kept as it is rather than narrowed to the user.
TEST(MergeAccessGrantTest, AddsAnInheritedEntryForTheUserAndKeepsANullList) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Only administrators and the system.
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr));
  base::win::ScopedLocalAlloc owned(descriptor);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_EQ(0, CountUserGrants(dacl));

  std::wstring user;
  ASSERT_TRUE(GetCurrentUserName(&user));
  base::win::ScopedLocalAlloc granted;
  ASSERT_TRUE(MergeAccessGrant(dacl, user, GENERIC_ALL, false, &granted));
  ASSERT_TRUE(granted.is_valid());
  const PACL new_dacl = static_cast<PACL>(granted.get());
  EXPECT_EQ(1, CountUserGrants(new_dacl));
  EXPECT_EQ(dacl->AceCount + 1, new_dacl->AceCount);

  base::win::ScopedLocalAlloc unknown;
  EXPECT_FALSE(MergeAccessGrant(dacl, L"no such user here", GENERIC_ALL, false, &unknown));

  base::win::ScopedLocalAlloc kept;
  EXPECT_TRUE(MergeAccessGrant(nullptr, user, GENERIC_ALL, false, &kept));
  EXPECT_FALSE(kept.is_valid());
}

TEST(SecurityUtilsTest, RequiresElevation) {
  struct {
    bool admin;
    bool all_users;
    bool has_write_access;
    bool requires_elevation;
  } const kCases[] = {
      {true, true, false, false},  {true, false, false, false}, {false, true, true, true},
      {false, false, false, true}, {false, false, true, false},
  };
  StandardUserSecurityUtils utils;
  for (const auto& c : kCases) {
    utils.admin = c.admin;
    EXPECT_EQ(c.requires_elevation, utils.RequiresElevation(c.all_users, c.has_write_access))
        << c.admin << c.all_users << c.has_write_access;
  }
}

TEST(SecurityUtilsTest, TheTestUserIsAnAdministrator) {
  SecurityUtilsImpl utils;
  EXPECT_TRUE(utils.IsUserAdmin(false));
  EXPECT_TRUE(utils.IsUserAdmin(true));
  EXPECT_FALSE(utils.RequiresElevation(true, false));
}

TEST(SecurityUtilsTest, HasAccessOnFolders) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  SecurityUtilsImpl utils;
  EXPECT_TRUE(
      utils.HasAccess(temp.GetPath().value(), SE_FILE_OBJECT, kFolderReadWriteExecuteAccess));
  EXPECT_TRUE(utils.HasAccess(temp.GetPath().value(), SE_FILE_OBJECT, FILE_ADD_SUBDIRECTORY));
  EXPECT_FALSE(utils.HasAccess(temp.GetPath().Append(L"missing").value(), SE_FILE_OBJECT,
                               FILE_ADD_SUBDIRECTORY));
  // Only files and registry keys are understood.
  EXPECT_FALSE(utils.HasAccess(temp.GetPath().value(), SE_SERVICE, GENERIC_READ));
}

// Who may change a folder, judged from its descriptor as the system holds
// it. (Wine keeps no access list on a folder: it shows one made from the Unix
// mode, so real folders cannot show these.)
TEST(SecurityUtilsTest, OthersMayChangeFile) {
  constexpr wchar_t kTrustedInstaller[] =
      L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::wstring program_files =
      std::wstring(L"O:") + kTrustedInstaller + L"D:PAI(A;;FA;;;" + kTrustedInstaller +
      L")(A;CIIO;GA;;;" + kTrustedInstaller +
      L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
      L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)"
      L"(A;OICIIO;GXGR;;;AC)";
  const struct {
    std::wstring descriptor;
    bool others_may_change;
  } kCases[] = {
      {program_files, false},
      {std::wstring(L"O:BA") + kAllUsersFolderSecurity, false},
      // A drive's root: users may add folders, and may change what is made in it.
      {L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;;0x4;;;AU)"
       L"(A;OICIIO;SDGXGWGR;;;AU)",
       true},
      // A folder made in it, which inherited that.
      {L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
       L"(A;OICIID;0x1301bf;;;AU)",
       true},
      // Owned by a user, who may change its rights whatever they say.
      {std::wstring(L"O:S-1-5-21-1-2-3-1001") + kAllUsersFolderSecurity, true},
      {L"O:BAD:P(A;OICI;GW;;;WD)(A;OICI;FA;;;BA)", true},
      // A denying entry takes nothing away from the entries that allow.
      {L"O:BAD:P(D;;FA;;;BU)(A;OICI;FA;;;BA)", false},
      {L"O:BA", true},  // No access list: everyone may do anything.
  };
  for (const auto& [text, others_may_change] : kCases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << text;
    const base::win::ScopedLocalAlloc owned(descriptor);
    EXPECT_EQ(others_may_change, OthersMayChangeFile(descriptor)) << text;
  }
}

TEST(SecurityUtilsTest, GrantAccessOnAFolderIsRestored) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  SecurityUtilsImpl utils;
  std::unique_ptr<SavedSecurity> saved;
  ASSERT_TRUE(
      utils.GrantAccess(temp.GetPath().value(), SE_FILE_OBJECT, FILE_ALL_ACCESS, false, &saved));
  ASSERT_TRUE(saved);
  EXPECT_EQ(temp.GetPath().value(), saved->object_name());
  EXPECT_TRUE(utils.RestoreAccess(&saved));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(utils.RestoreAccess(&saved));

  ASSERT_TRUE(
      utils.GrantAccess(temp.GetPath().value(), SE_FILE_OBJECT, FILE_ALL_ACCESS, true, &saved));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(utils.RestoreAccess(&saved));
}

// Deny entries are kept and enforced on registry keys, so the deny handling
// of GrantAccess is shown on one. The denied trustee is a group of the user,
// as deny entries usually are.
class SecurityUtilsRegistryTest : public testing::Test {
 protected:
  static constexpr wchar_t kKeyPath[] = L"Software\\TarnaSecurityUtilsTest";
  static constexpr DWORD kDenied = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ::RegCloseKey(key);
    object_name_ = GetSecurityObjectName(HKEY_CURRENT_USER, kKeyPath);
    ASSERT_TRUE(ReadUserSid());
    // A group of the user may do anything but set values and add keys;
    // another group is denied reading, which must survive.
    ASSERT_TRUE(MakeSid(WinBuiltinAdministratorsSid, &users_group_));
    ASSERT_TRUE(MakeSid(WinNetworkSid, &other_group_));
    EXPLICIT_ACCESS_W entries[3] = {};
    SetEntry(&entries[0], DENY_ACCESS, kDenied, users_group_.bytes);
    SetEntry(&entries[1], DENY_ACCESS, KEY_QUERY_VALUE, other_group_.bytes);
    SetEntry(&entries[2], GRANT_ACCESS, KEY_ALL_ACCESS, user_sid_.data());
    PACL acl = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::SetEntriesInAclW(3, entries, nullptr, &acl));
    base::win::ScopedLocalAlloc acl_owner(acl);
    ASSERT_EQ(ERROR_SUCCESS, ::SetNamedSecurityInfoW(
                                 object_name_.data(), SE_REGISTRY_KEY,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, acl, nullptr));
  }

  void TearDown() override {
    // Undo the deny entry first, or the key could not be removed.
    std::unique_ptr<SavedSecurity> saved;
    SecurityUtilsImpl().GrantAccess(object_name_, SE_REGISTRY_KEY, KEY_ALL_ACCESS, true, &saved);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
  }

  struct WellKnownSidBuffer {
    BYTE bytes[SECURITY_MAX_SID_SIZE];
  };

  static bool MakeSid(WELL_KNOWN_SID_TYPE type, WellKnownSidBuffer* sid) {
    DWORD size = sizeof(sid->bytes);
    return ::CreateWellKnownSid(type, nullptr, sid->bytes, &size);
  }

  static void SetEntry(EXPLICIT_ACCESS_W* entry, ACCESS_MODE mode, DWORD mask, void* sid) {
    entry->grfAccessMode = mode;
    entry->grfAccessPermissions = mask;
    entry->grfInheritance = NO_INHERITANCE;
    ::BuildTrusteeWithSidW(&entry->Trustee, sid);
  }

  bool ReadUserSid() { return GetProcessUserSid(&user_sid_); }

  // The deny masks of the key's explicit entries: the user's group's, and
  // the other group's.
  void ReadDenyMasks(DWORD* user_mask, DWORD* other_mask) {
    *user_mask = *other_mask = 0;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::GetNamedSecurityInfoW(object_name_.c_str(), SE_REGISTRY_KEY,
                                                     DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                                     &dacl, nullptr, &descriptor));
    base::win::ScopedLocalAlloc descriptor_owner(descriptor);
    ULONG count = 0;
    PEXPLICIT_ACCESS_W entries = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::GetExplicitEntriesFromAclW(dacl, &count, &entries));
    base::win::ScopedLocalAlloc entries_owner(entries);
    for (ULONG i = 0; i < count; ++i) {
      if (entries[i].grfAccessMode != DENY_ACCESS) continue;
      PSID sid = reinterpret_cast<PSID>(entries[i].Trustee.ptstrName);
      bool is_user = ::EqualSid(sid, users_group_.bytes);
      *(is_user ? user_mask : other_mask) |= entries[i].grfAccessPermissions;
    }
  }

  std::wstring object_name_;
  std::vector<BYTE> user_sid_;
  WellKnownSidBuffer users_group_;
  WellKnownSidBuffer other_group_;
};

TEST_F(SecurityUtilsRegistryTest, GrantAccessWeakensOnlyTheUsersDenyEntry) {
  SecurityUtilsImpl utils;
  ASSERT_FALSE(utils.HasAccess(object_name_, SE_REGISTRY_KEY, KEY_SET_VALUE));
  ASSERT_TRUE(utils.HasAccess(object_name_, SE_REGISTRY_KEY, KEY_READ));

  std::unique_ptr<SavedSecurity> saved;
  ASSERT_TRUE(utils.GrantAccess(object_name_, SE_REGISTRY_KEY, KEY_SET_VALUE, false, &saved));
  EXPECT_TRUE(utils.HasAccess(object_name_, SE_REGISTRY_KEY, KEY_SET_VALUE));
  EXPECT_FALSE(utils.HasAccess(object_name_, SE_REGISTRY_KEY, KEY_CREATE_SUB_KEY));
  DWORD user_mask = 0;
  DWORD other_mask = 0;
  ReadDenyMasks(&user_mask, &other_mask);
  EXPECT_EQ(static_cast<DWORD>(KEY_CREATE_SUB_KEY), user_mask);
  EXPECT_EQ(static_cast<DWORD>(KEY_QUERY_VALUE), other_mask);

  ASSERT_TRUE(utils.RestoreAccess(&saved));
  EXPECT_FALSE(utils.HasAccess(object_name_, SE_REGISTRY_KEY, KEY_SET_VALUE));
  ReadDenyMasks(&user_mask, &other_mask);
  EXPECT_EQ(kDenied, user_mask);
}

}  // namespace
}  // namespace installer
