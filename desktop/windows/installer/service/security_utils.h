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

#include "base/files/file_path.h"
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

// Whether, by |descriptor| (owner and access list), anyone but SYSTEM, the
// Administrators and the system's own installer service may change a folder
// or file, or what is made in it: its owner is someone else, or an entry
// grants someone else the right to write, add, remove, rename, or change
// rights or owner, on it or on what it passes its entries on to.
bool OthersMayChangeFile(PSECURITY_DESCRIPTOR descriptor);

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

  // The folder of an installation for all users, whose programs SYSTEM's
  // scheduled task and every user's browser run, has the rights of the
  // Program Files folder (kAllUsersFolderSecurity), protected from what its
  // parent would pass on. Creates |folder|, whose parent exists, with them,
  // so that it never has others.
  virtual bool CreateFolderForAllUsers(const base::FilePath& folder) = 0;
  // Gives the existing |folder|, and everything below it, those rights.
  virtual bool SetFolderForAllUsers(const base::FilePath& folder) = 0;
  // OthersMayChangeFile of |folder|'s descriptor; true when it cannot be read.
  virtual bool OthersMayChangeFolder(const base::FilePath& folder) = 0;
};

// The rights of kAllUsers folders: full control for SYSTEM and the
// Administrators, read and execute for users and for application packages,
// inherited by everything below; protected. The owner is left to the
// creator (the Administrators, for an elevated process). Unlike Program Files
// neither the system's installer service nor CREATOR OWNER gets anything:
// the installer's own elevated processes are the only writers.
inline constexpr wchar_t kAllUsersFolderSecurity[] =
    L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
    L"(A;OICI;0x1200a9;;;S-1-15-2-1)(A;OICI;0x1200a9;;;S-1-15-2-2)";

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
  bool CreateFolderForAllUsers(const base::FilePath& folder) override;
  bool SetFolderForAllUsers(const base::FilePath& folder) override;
  bool OthersMayChangeFolder(const base::FilePath& folder) override;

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
