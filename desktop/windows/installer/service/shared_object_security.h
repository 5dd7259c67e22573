// The security of a named object that installer processes of other
// accounts open too. A standard user's installation has elevated processes
// (the folder-permission helper, the elevated backend) that run as the
// administrator who consented; an object made with default security admits
// only its creator, so they could not open it. The descriptor grants the
// rights its openers ask for to the installing user (this process's user),
// SYSTEM and Administrators, and nothing to anyone else.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SHARED_OBJECT_SECURITY_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SHARED_OBJECT_SECURITY_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/win/scoped_handle.h"

namespace installer {

// The SID of this process's user.
bool GetProcessUserSid(std::vector<BYTE>* sid);

// The access list of |descriptor|; null when it has none (or |descriptor| is
// null).
PACL GetDescriptorDacl(PSECURITY_DESCRIPTOR descriptor);

class SharedObjectSecurity {
 public:
  // |user_access| for the installing user, |access| for SYSTEM and
  // Administrators.
  SharedObjectSecurity(DWORD user_access, DWORD access);
  // The same rights for all three.
  explicit SharedObjectSecurity(DWORD access) : SharedObjectSecurity(access, access) {}
  SharedObjectSecurity(const SharedObjectSecurity&) = delete;
  SharedObjectSecurity& operator=(const SharedObjectSecurity&) = delete;
  ~SharedObjectSecurity();

  // Null when the descriptor could not be made. The caller then fails: an
  // object made with null attributes would get default security instead.
  SECURITY_ATTRIBUTES* attributes(bool inheritable = false);
  PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }
  // The descriptor's access list, for an object that exists already.
  PACL dacl() const;

 private:
  base::win::ScopedLocalAlloc descriptor_;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// The named objects that installer processes share.
enum class SharedObjectKind { kAutoResetEvent, kManualResetEvent, kMutex };

// Opens the named object asking for |access| and no more, or makes it with
// |security| when there is none. Creating by a name that exists would ask for
// all access, which the object's own list does not give even its user. A run
// of this user that ended a moment ago may have left the object, held by its
// last processes: that one is used, and an event's signal, which was that
// run's, is cleared (so |access| of an event includes EVENT_MODIFY_STATE).
// One that anyone else made is refused: its owner is neither this process's
// user nor the owner this process gives what it makes. Null on failure.
base::win::ScopedHandle OpenOrCreateSharedObject(SharedObjectKind kind, const std::wstring& name,
                                                 SharedObjectSecurity* security, DWORD access,
                                                 bool inheritable = false);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SHARED_OBJECT_SECURITY_H_
