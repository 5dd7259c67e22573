// Access checks and access changes on files and registry keys for the
// installing user: whether the user is an administrator, whether a folder is
// writable, whether elevation is needed, and granting the user access to an
// object for the time of an installation. One process-wide instance behind
// an interface, so that a test can stand in for a standard user; it keeps no
// mutable state, so any thread may call it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_UTILS_H_

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>

#include "base/win/scoped_handle.h"

namespace installer {

// Read, write and execute on a folder: what an installation into an existing
// folder needs.
inline constexpr DWORD kFolderReadWriteExecuteAccess = 0x1201BF;

// The access list an object had before SecurityUtils::GrantAccess changed
// it, kept until SecurityUtils::RestoreAccess puts it back.
class SavedSecurity {
 public:
  // |previous_dacl| points into |descriptor|, which this record then owns.
  SavedSecurity(std::wstring object_name, SE_OBJECT_TYPE object_type, PACL previous_dacl,
                base::win::ScopedLocalAlloc descriptor);
  SavedSecurity(const SavedSecurity&) = delete;
  SavedSecurity& operator=(const SavedSecurity&) = delete;
  ~SavedSecurity();

  const std::wstring& object_name() const { return object_name_; }
  SE_OBJECT_TYPE object_type() const { return object_type_; }
  PACL previous_dacl() const { return previous_dacl_; }

 private:
  std::wstring object_name_;
  SE_OBJECT_TYPE object_type_;
  PACL previous_dacl_;
  base::win::ScopedLocalAlloc descriptor_;
};

// |dacl| with an entry added that grants |user| |access| on the object,
// inherited by files and sub-folders. With |weaken_own_deny_entries|, deny
// entries that apply to this process's token give up the granted bits, which
// they would otherwise still refuse. A null list already lets everyone in
// and stays as it is: |merged| is then left empty, and there is nothing to
// set. False when the entry cannot be made (an unknown user, say).
bool MergeAccessGrant(PACL dacl, const std::wstring& user, DWORD access,
                      bool weaken_own_deny_entries, base::win::ScopedLocalAlloc* merged);

class SecurityUtils {
 public:
  virtual ~SecurityUtils() = default;

  // Whether the process token belongs to BUILTIN\Administrators. With
  // |use_linked_token|, a filtered token of an administrator (UAC) counts:
  // its elevated twin is asked instead.
  virtual bool IsUserAdmin(bool use_linked_token) = 0;

  // Whether the process may open the object with |desired_access|. Files
  // (SE_FILE_OBJECT) and registry keys (SE_REGISTRY_KEY, with the names of
  // GetSecurityObjectName) only; other types are refused.
  virtual bool HasAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type,
                         DWORD desired_access) = 0;

  // An administrator never needs elevation; anyone else does for an
  // installation for all users or into a folder they cannot write.
  virtual bool RequiresElevation(bool all_users, bool has_write_access) = 0;

  virtual bool EnablePrivilege(const wchar_t* name, bool enable) = 0;

  // Grants the current user |access| on the object, inherited by everything
  // below it, and takes the same bits out of any deny entry that applies to
  // the user. Unless |permanent|, |saved| receives the previous access list
  // for RestoreAccess; it is emptied first in any case.
  virtual bool GrantAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type,
                           DWORD access, bool permanent, std::unique_ptr<SavedSecurity>* saved) = 0;

  // Puts back the saved access list and empties |saved|. False when there
  // is nothing saved or the list cannot be set.
  virtual bool RestoreAccess(std::unique_ptr<SavedSecurity>* saved) = 0;
};

class SecurityUtilsImpl : public SecurityUtils {
 public:
  bool IsUserAdmin(bool use_linked_token) override;
  bool HasAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type,
                 DWORD desired_access) override;
  bool RequiresElevation(bool all_users, bool has_write_access) override;
  bool EnablePrivilege(const wchar_t* name, bool enable) override;
  bool GrantAccess(const std::wstring& object_name, SE_OBJECT_TYPE object_type, DWORD access,
                   bool permanent, std::unique_ptr<SavedSecurity>* saved) override;
  bool RestoreAccess(std::unique_ptr<SavedSecurity>* saved) override;

 private:
  // Makes BUILTIN\Administrators the object's owner, so that an
  // administrator can rewrite an access list that shuts everyone out.
  bool TakeOwnershipForAdministrators(const std::wstring& object_name, SE_OBJECT_TYPE object_type);
};

// The process-wide instance, made by the factory on first use. Thread-safe.
SecurityUtils* GetSecurityUtils();

using SecurityUtilsFactory = std::unique_ptr<SecurityUtils> (*)();
// Replaces the factory and drops the instance made so far; returns the
// previous factory. Only while no caller holds the instance.
SecurityUtilsFactory SetSecurityUtilsFactory(SecurityUtilsFactory factory);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_UTILS_H_
