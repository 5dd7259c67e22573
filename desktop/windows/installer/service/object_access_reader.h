// For tests: who may open a kernel object, read back from its access list
// as the system holds it. The entries for this process's user, SYSTEM and
// Administrators are read apart; every other entry counts as "others".
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_OBJECT_ACCESS_READER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_OBJECT_ACCESS_READER_H_

#include <windows.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "base/strings/stringprintf.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/shared_object_security.h"

namespace installer::test {

struct ObjectAccess {
  DWORD user = 0;
  DWORD system = 0;
  DWORD administrators = 0;
  DWORD others = 0;
  // AccessCheck of this process's token for |desired| (the rights an opener
  // of this user asks for): granted, or not.
  bool user_may_open = false;

  std::string ToString() const {
    return base::StringPrintf("user=0x%lx system=0x%lx administrators=0x%lx others=0x%lx%s", user,
                              system, administrators, others,
                              user_may_open ? " user-may-open" : "");
  }
};

// Reads |object|'s access list through a handle with READ_CONTROL.
inline bool ReadObjectAccess(HANDLE object, SE_OBJECT_TYPE type, DWORD desired,
                             ObjectAccess* access) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (::GetSecurityInfo(
          object, type,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, &dacl, nullptr, &raw_descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const base::win::ScopedLocalAlloc descriptor(raw_descriptor);
  base::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.Receive()))
    return false;
  std::vector<BYTE> user;
  if (!GetProcessUserSid(&user)) return false;
  BYTE system[SECURITY_MAX_SID_SIZE];
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof(system);
  DWORD administrators_size = sizeof(administrators);
  if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size) ||
      !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators,
                            &administrators_size)) {
    return false;
  }
  *access = ObjectAccess();
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace))) return false;
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      access->others |= ace->Mask;
      continue;
    }
    PSID sid = &ace->SidStart;
    DWORD* bucket = ::EqualSid(sid, user.data())      ? &access->user
                    : ::EqualSid(sid, system)         ? &access->system
                    : ::EqualSid(sid, administrators) ? &access->administrators
                                                      : &access->others;
    *bucket |= ace->Mask;
  }
  // A null list would let everyone in.
  if (!dacl) access->others = ~DWORD{0};

  base::win::ScopedHandle identification;
  if (!::DuplicateToken(token.get(), SecurityIdentification, identification.Receive()))
    return false;
  GENERIC_MAPPING mapping = {};
  PRIVILEGE_SET privileges = {};
  DWORD privileges_size = sizeof(privileges);
  DWORD granted = 0;
  BOOL status = FALSE;
  access->user_may_open = ::AccessCheck(raw_descriptor, identification.get(), desired, &mapping,
                                        &privileges, &privileges_size, &granted, &status) &&
                          status;
  return true;
}

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_OBJECT_ACCESS_READER_H_
