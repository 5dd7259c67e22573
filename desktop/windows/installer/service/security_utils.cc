#include "desktop/windows/installer/service/security_utils.h"

#include <lmcons.h>
#include <sddl.h>
#include <versionhelpers.h>

#include <iterator>
#include <mutex>
#include <span>
#include <utility>

#include "desktop/windows/installer/service/shared_object_security.h"

namespace installer {

namespace {

// A SID buffer large enough for any well-known SID.
struct WellKnownSid {
  explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof(buffer);
    valid = ::CreateWellKnownSid(type, nullptr, buffer, &size) != FALSE;
  }
  PSID get() { return valid ? buffer : nullptr; }

  BYTE buffer[SECURITY_MAX_SID_SIZE];
  bool valid;
};

// What lets its holder change a folder or a file: write or add to it, remove
// it or what it holds, or change its rights or owner.
constexpr ACCESS_MASK kFolderChangeAccess = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                            FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                            WRITE_DAC | WRITE_OWNER;
GENERIC_MAPPING kFileGenericMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                       FILE_ALL_ACCESS};
// The system's own installer service, which owns the system's folders.
constexpr wchar_t kTrustedInstallerSid[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// SYSTEM, the Administrators and the system's installer service: those who
// may write where the system keeps its programs.
bool IsTrustedWriter(PSID sid) {
  if (::IsWellKnownSid(sid, WinLocalSystemSid) ||
      ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  PSID trusted_installer = nullptr;
  if (!::ConvertStringSidToSidW(kTrustedInstallerSid, &trusted_installer)) return false;
  const base::win::ScopedLocalAlloc owned(trusted_installer);
  return ::EqualSid(sid, trusted_installer) != FALSE;
}

// kAllUsersFolderSecurity, made.
class AllUsersFolderDescriptor {
 public:
  AllUsersFolderDescriptor() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kAllUsersFolderSecurity, SDDL_REVISION_1, &descriptor, nullptr))
      descriptor_.reset(descriptor);
  }
  PSECURITY_DESCRIPTOR get() const { return descriptor_.get(); }
  PACL dacl() const { return GetDescriptorDacl(descriptor_.get()); }

 private:
  base::win::ScopedLocalAlloc descriptor_;
};

bool OpenIdentificationToken(HANDLE token, base::win::ScopedHandle* identification) {
  return ::DuplicateToken(token, SecurityIdentification, identification->Receive()) != FALSE;
}

GENERIC_MAPPING GetGenericMapping(SE_OBJECT_TYPE object_type) {
  if (object_type == SE_FILE_OBJECT)
    return {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  return {KEY_READ, KEY_WRITE, KEY_READ, KEY_ALL_ACCESS};
}

DWORD ReadDacl(const std::wstring& object_name, SE_OBJECT_TYPE object_type, PACL* dacl,
               base::win::ScopedLocalAlloc* descriptor) {
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  DWORD result =
      ::GetNamedSecurityInfoW(object_name.c_str(), object_type, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, dacl, nullptr, &raw_descriptor);
  descriptor->reset(raw_descriptor);
  return result;
}

DWORD WriteDacl(const std::wstring& object_name, SE_OBJECT_TYPE object_type, PACL dacl) {
  return ::SetNamedSecurityInfoW(const_cast<wchar_t*>(object_name.c_str()), object_type,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
}

// A deny entry that applies to the user would still win over the new grant,
// so it gives up exactly the bits being granted and keeps the rest.
void WeakenDenyEntriesForCurrentUser(std::span<EXPLICIT_ACCESS_W> entries, DWORD access) {
  for (EXPLICIT_ACCESS_W& entry : entries) {
    if (entry.grfAccessMode != DENY_ACCESS || entry.Trustee.TrusteeForm != TRUSTEE_IS_SID) continue;
    BOOL is_member = FALSE;
    if (::CheckTokenMembership(nullptr, reinterpret_cast<PSID>(entry.Trustee.ptstrName),
                               &is_member) &&
        is_member) {
      entry.grfAccessPermissions &= ~access;
    }
  }
}

std::unique_ptr<SecurityUtils> MakeSecurityUtilsImpl() {
  return std::make_unique<SecurityUtilsImpl>();
}

struct ProcessSecurityUtils {
  std::mutex lock;
  SecurityUtilsFactory factory = &MakeSecurityUtilsImpl;
  std::unique_ptr<SecurityUtils> instance;
};

// Never destroyed: worker threads may still ask while statics go away.
ProcessSecurityUtils& GetProcessSecurityUtils() {
  static ProcessSecurityUtils& process = *new ProcessSecurityUtils;
  return process;
}

}  // namespace

bool OthersMayChangeFile(PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
    return true;
  // A missing list lets everyone do anything.
  if (!present || !dacl || !owner || !IsTrustedWriter(owner)) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<void**>(&header))) return true;
    // Entries for what is made inside count as well as the folder's own:
    // the installer makes its files there.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    ACCESS_MASK mask = allowed->Mask;
    ::MapGenericMask(&mask, &kFileGenericMapping);
    const PSID sid = &allowed->SidStart;
    // CREATOR OWNER and OWNER RIGHTS stand for the maker of a file and its
    // owner, who are judged by the entries that let them make it, and above.
    if ((mask & kFolderChangeAccess) && !IsTrustedWriter(sid) &&
        !::IsWellKnownSid(sid, WinCreatorOwnerSid) &&
        !::IsWellKnownSid(sid, WinCreatorOwnerRightsSid))
      return true;
  }
  return false;
}

bool MergeAccessGrant(PACL dacl, const std::wstring& user, DWORD access,
                      bool weaken_own_deny_entries, base::win::ScopedLocalAlloc* merged) {
  merged->reset();
  // A list made of the grant alone would shut everyone else out of an
  // object that lets everyone in.
  if (!dacl) return true;
  ULONG entry_count = 0;
  PEXPLICIT_ACCESS_W raw_entries = nullptr;
  if (::GetExplicitEntriesFromAclW(dacl, &entry_count, &raw_entries) != ERROR_SUCCESS) return false;
  base::win::ScopedLocalAlloc entries(raw_entries);
  if (weaken_own_deny_entries)
    WeakenDenyEntriesForCurrentUser(std::span(raw_entries, entry_count), access);

  EXPLICIT_ACCESS_W grant = {};
  grant.grfAccessPermissions = access;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  ::BuildTrusteeWithNameW(&grant.Trustee, const_cast<wchar_t*>(user.c_str()));
  PACL raw_grant_acl = nullptr;
  if (::SetEntriesInAclW(1, &grant, nullptr, &raw_grant_acl) != ERROR_SUCCESS) return false;
  base::win::ScopedLocalAlloc grant_acl(raw_grant_acl);
  PACL raw_new_dacl = nullptr;
  if (::SetEntriesInAclW(entry_count, raw_entries, raw_grant_acl, &raw_new_dacl) != ERROR_SUCCESS)
    return false;
  merged->reset(raw_new_dacl);
  return true;
}

SavedSecurity::SavedSecurity(std::wstring object_name, SE_OBJECT_TYPE object_type,
                             PACL previous_dacl, base::win::ScopedLocalAlloc descriptor)
    : object_name_(std::move(object_name)),
      object_type_(object_type),
      previous_dacl_(previous_dacl),
      descriptor_(std::move(descriptor)) {}

SavedSecurity::~SavedSecurity() = default;

bool SecurityUtilsImpl::IsUserAdmin(bool use_linked_token) {
  base::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.Receive()))
    return false;
  if (use_linked_token && ::IsWindowsVistaOrGreater()) {
    TOKEN_ELEVATION_TYPE elevation_type;
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenElevationType, &elevation_type,
                               sizeof(elevation_type), &size)) {
      return false;
    }
    if (elevation_type == TokenElevationTypeLimited) {
      TOKEN_LINKED_TOKEN linked = {};
      if (!::GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof(linked), &size))
        return false;
      token.reset(linked.LinkedToken);
    }
  }
  base::win::ScopedHandle identification;
  if (!OpenIdentificationToken(token.get(), &identification)) return false;
  WellKnownSid administrators(WinBuiltinAdministratorsSid);
  BOOL is_member = FALSE;
  return administrators.valid &&
         ::CheckTokenMembership(identification.get(), administrators.get(), &is_member) &&
         is_member;
}

bool SecurityUtilsImpl::HasAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type,
                                  DWORD desired_access) {
  if (object_type != SE_FILE_OBJECT && object_type != SE_REGISTRY_KEY &&
      object_type != SE_REGISTRY_WOW64_32KEY) {
    return false;
  }
  base::win::ScopedHandle token;
  base::win::ScopedHandle identification;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.Receive()) ||
      !OpenIdentificationToken(token.get(), &identification)) {
    return false;
  }
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (::GetNamedSecurityInfoW(
          object_name.c_str(), object_type,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, &raw_descriptor) != ERROR_SUCCESS) {
    return false;
  }
  base::win::ScopedLocalAlloc descriptor(raw_descriptor);
  GENERIC_MAPPING mapping = GetGenericMapping(object_type);
  DWORD access = desired_access;
  ::MapGenericMask(&access, &mapping);
  PRIVILEGE_SET privileges = {};
  DWORD privileges_size = sizeof(privileges);
  DWORD granted = 0;
  BOOL access_status = FALSE;
  return ::AccessCheck(raw_descriptor, identification.get(), access, &mapping, &privileges,
                       &privileges_size, &granted, &access_status) &&
         access_status;
}

bool SecurityUtilsImpl::RequiresElevation(bool all_users, bool has_write_access) {
  if (IsUserAdmin(false)) return false;
  return all_users || !has_write_access;
}

bool SecurityUtilsImpl::EnablePrivilege(const wchar_t* name, bool enable) {
  base::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.Receive())) {
    return false;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  if (!::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // AdjustTokenPrivileges succeeds even when the token lacks the privilege;
  // only the last error tells.
  return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof(privileges), nullptr,
                                 nullptr) &&
         ::GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

bool SecurityUtilsImpl::TakeOwnershipForAdministrators(const std::wstring& object_name,
                                                       SE_OBJECT_TYPE object_type) {
  if (!EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, true)) return false;
  WellKnownSid administrators(WinBuiltinAdministratorsSid);
  bool owner_set = administrators.valid &&
                   ::SetNamedSecurityInfoW(const_cast<wchar_t*>(object_name.c_str()), object_type,
                                           OWNER_SECURITY_INFORMATION, administrators.get(),
                                           nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, false);
  return owner_set;
}

bool SecurityUtilsImpl::GrantAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type,
                                    DWORD access, bool permanent,
                                    std::unique_ptr<SavedSecurity>* saved) {
  saved->reset();
  wchar_t user_name[UNLEN + 1];
  DWORD user_name_size = std::size(user_name);
  if (!::GetUserNameW(user_name, &user_name_size)) return false;

  PACL previous_dacl = nullptr;
  base::win::ScopedLocalAlloc descriptor;
  DWORD result = ReadDacl(object_name, object_type, &previous_dacl, &descriptor);
  if (result == ERROR_ACCESS_DENIED && TakeOwnershipForAdministrators(object_name, object_type))
    result = ReadDacl(object_name, object_type, &previous_dacl, &descriptor);
  if (result != ERROR_SUCCESS) return false;

  base::win::ScopedLocalAlloc new_dacl;
  if (!MergeAccessGrant(previous_dacl, user_name, access, /*weaken_own_deny_entries=*/true,
                        &new_dacl)) {
    return false;
  }
  if (new_dacl.is_valid()) {
    PACL raw_new_dacl = static_cast<PACL>(new_dacl.get());
    result = WriteDacl(object_name, object_type, raw_new_dacl);
    if (result == ERROR_ACCESS_DENIED) {
      if (!TakeOwnershipForAdministrators(object_name, object_type)) return false;
      result = WriteDacl(object_name, object_type, raw_new_dacl);
    }
    if (result != ERROR_SUCCESS) return false;
  }

  if (!permanent) {
    *saved = std::make_unique<SavedSecurity>(object_name, object_type, previous_dacl,
                                             std::move(descriptor));
  }
  return true;
}

bool SecurityUtilsImpl::RestoreAccess(std::unique_ptr<SavedSecurity>* saved) {
  if (!*saved) return false;
  std::unique_ptr<SavedSecurity> record = std::move(*saved);
  return WriteDacl(record->object_name(), record->object_type(), record->previous_dacl()) ==
         ERROR_SUCCESS;
}

bool SecurityUtilsImpl::CreateFolderForAllUsers(const base::FilePath& folder) {
  AllUsersFolderDescriptor security;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), security.get(), FALSE};
  return security.get() && ::CreateDirectoryW(folder.value().c_str(), &attributes);
}

// The Administrators become the owner too (an owner may always change the
// rights again), and the entries of what the folder holds are replaced, not
// only those it inherited. Where the tree call is missing (before Vista) or
// fails, the folder's own list is set, which passes on its inherited part.
bool SecurityUtilsImpl::SetFolderForAllUsers(const base::FilePath& folder) {
  AllUsersFolderDescriptor security;
  WellKnownSid administrators(WinBuiltinAdministratorsSid);
  PACL dacl = security.dacl();
  if (!dacl || !administrators.valid) return false;
  constexpr SECURITY_INFORMATION kInformation =
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  wchar_t* name = const_cast<wchar_t*>(folder.value().c_str());
  using TreeReset = DWORD(WINAPI*)(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL,
                                   PACL, BOOL, FN_PROGRESS, PROG_INVOKE_SETTING, PVOID);
  const auto tree_reset = reinterpret_cast<TreeReset>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"), "TreeResetNamedSecurityInfoW")));
  if (tree_reset &&
      tree_reset(name, SE_FILE_OBJECT, kInformation, administrators.get(), nullptr, dacl, nullptr,
                 /*KeepExplicit=*/FALSE, nullptr, ProgressInvokeNever, nullptr) == ERROR_SUCCESS)
    return true;
  return ::SetNamedSecurityInfoW(name, SE_FILE_OBJECT, kInformation, administrators.get(), nullptr,
                                 dacl, nullptr) == ERROR_SUCCESS;
}

bool SecurityUtilsImpl::OthersMayChangeFolder(const base::FilePath& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(folder.value().c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  const base::win::ScopedLocalAlloc owned_descriptor(descriptor);
  return OthersMayChangeFile(descriptor);
}

SecurityUtils* GetSecurityUtils() {
  ProcessSecurityUtils& process = GetProcessSecurityUtils();
  std::lock_guard<std::mutex> hold(process.lock);
  if (!process.instance) process.instance = process.factory();
  return process.instance.get();
}

SecurityUtilsFactory SetSecurityUtilsFactory(SecurityUtilsFactory factory) {
  ProcessSecurityUtils& process = GetProcessSecurityUtils();
  std::lock_guard<std::mutex> hold(process.lock);
  process.instance.reset();
  return std::exchange(process.factory, factory);
}

}  // namespace installer
