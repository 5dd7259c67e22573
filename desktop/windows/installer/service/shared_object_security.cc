/*
 * Builds an access list around this process's user and opens or creates named events and mutexes
 * under it. A SharedObjectSecurity comes first: it writes the list as text, has Windows turn that
 * into a descriptor and keeps the result as long as it lives. OpenOrCreateSharedObject then tries
 * the name, checks the owner of what it finds, and creates the object with that descriptor when
 * the name is free. Failure comes back as false, a null pointer or a null handle, so callers test
 * each result before using it.
 */
#include "desktop/windows/installer/service/shared_object_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "base/logging.h"
#include "base/strings/stringprintf.h"

namespace installer {
namespace {

// The string form of this process's user, as the access list names it.
bool GetProcessUserSidString(std::wstring* sid_string) {
  std::vector<BYTE> sid;
  wchar_t* text = nullptr;
  if (!GetProcessUserSid(&sid) || !::ConvertSidToStringSidW(sid.data(), &text)) return false;
  // The conversion allocates the text with LocalAlloc; it is copied into the caller's string
  // before this owner frees it on return.
  const base::win::ScopedLocalAlloc owned_text(text);
  *sid_string = text;
  return true;
}

// The SIDs this process's objects are owned by: its user's, and the default
// owner of what it makes (the Administrators group for an elevated
// administrator).
bool GetProcessOwnerSids(std::vector<BYTE>* user, std::vector<BYTE>* owner) {
  base::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()) ||
      !GetProcessUserSid(user))
    return false;
  // The call writes the structure and, behind it, the SID that its pointer refers to, so there is
  // room for the largest SID. That pointer leads into this stack buffer, which is why the SID's
  // bytes are copied out before returning.
  BYTE buffer[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenOwner, buffer, sizeof(buffer), &size)) return false;
  const PSID sid = reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner;
  owner->assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
  return true;
}

// Needs a handle with READ_CONTROL; without it the owner cannot be read and the answer is false.
bool IsOwnedByThisUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // |owner| points into this descriptor, so the descriptor must live until the comparisons below
  // are done.
  const base::win::ScopedLocalAlloc owned_descriptor(descriptor);
  std::vector<BYTE> user;
  std::vector<BYTE> default_owner;
  return owner && GetProcessOwnerSids(&user, &default_owner) &&
         (::EqualSid(owner, user.data()) || ::EqualSid(owner, default_owner.data()));
}

HANDLE OpenNamedObject(SharedObjectKind kind, const std::wstring& name, DWORD access,
                       bool inheritable) {
  const BOOL inherit = inheritable ? TRUE : FALSE;
  // Both event kinds open the same way: an existing event keeps the reset mode it was created
  // with, whatever |kind| says.
  return kind == SharedObjectKind::kMutex ? ::OpenMutexW(access, inherit, name.c_str())
                                          : ::OpenEventW(access, inherit, name.c_str());
}

HANDLE CreateNamedObject(SharedObjectKind kind, const std::wstring& name,
                         SECURITY_ATTRIBUTES* attributes) {
  // A new mutex starts unowned and a new event unsignalled, the same state in which
  // AdoptExistingObject hands over an event.
  if (kind == SharedObjectKind::kMutex) return ::CreateMutexW(attributes, FALSE, name.c_str());
  const BOOL manual_reset = kind == SharedObjectKind::kManualResetEvent ? TRUE : FALSE;
  return ::CreateEventW(attributes, manual_reset, FALSE, name.c_str());
}

base::win::ScopedHandle AdoptExistingObject(SharedObjectKind kind, const std::wstring& name,
                                            base::win::ScopedHandle object) {
  // Ownership is settled before the reset below, so an event of another account keeps its signal.
  if (!IsOwnedByThisUser(object.get())) {
    LOG(ERROR) << "Another account made " << name << "; it is not used";
    ::SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  VLOG(1) << "Using " << name << ", left by an earlier run";
  // A mutex has no signal to clear. An event that cannot be reset is not returned, since its old
  // signal would look like one of this run.
  if (kind != SharedObjectKind::kMutex && !::ResetEvent(object.get())) return {};
  return object;
}

}  // namespace

bool GetProcessUserSid(std::vector<BYTE>* sid) {
  base::win::ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &size)) return false;
  const PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  sid->assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + ::GetLengthSid(user));
  return true;
}

// With SYNCHRONIZE | EVENT_MODIFY_STATE for the user and SYNCHRONIZE for the others, the entries
// carry 0x00100002 for the user's SID and 0x00100000 for SY and BA. On failure descriptor_ stays
// empty, which attributes() reports as null.
SharedObjectSecurity::SharedObjectSecurity(DWORD user_access, DWORD access) {
  std::wstring user;
  if (!GetProcessUserSidString(&user)) {
    LOG(ERROR) << "Cannot name the installing user in an access list";
    return;
  }
  // Protected: the list is exactly these entries, whatever the namespace
  // would pass on.
  const std::wstring text =
      base::StringPrintf(L"D:P(A;;0x%08lx;;;%ls)(A;;0x%08lx;;;SY)(A;;0x%08lx;;;BA)",
                         static_cast<unsigned long>(user_access), user.c_str(),
                         static_cast<unsigned long>(access), static_cast<unsigned long>(access));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    PLOG(ERROR) << "Cannot make the access list " << text;
    return;
  }
  descriptor_.reset(descriptor);
}

SharedObjectSecurity::~SharedObjectSecurity() = default;

SECURITY_ATTRIBUTES* SharedObjectSecurity::attributes(bool inheritable) {
  if (!descriptor_.is_valid()) return nullptr;
  // Each call refills the one member, so a later call with another |inheritable| changes what an
  // earlier pointer shows. The pointer is good only while this object lives.
  attributes_ = {sizeof(attributes_), descriptor_.get(), inheritable ? TRUE : FALSE};
  return &attributes_;
}

PACL SharedObjectSecurity::dacl() const { return GetDescriptorDacl(descriptor_.get()); }

// The result points into |descriptor| and must not outlive it or be freed by itself.
PACL GetDescriptorDacl(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!descriptor || !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
      !present)
    return nullptr;
  return dacl;
}

base::win::ScopedHandle OpenOrCreateSharedObject(SharedObjectKind kind, const std::wstring& name,
                                                 SharedObjectSecurity* security, DWORD access,
                                                 bool inheritable) {
  SECURITY_ATTRIBUTES* attributes = security->attributes(inheritable);
  if (!attributes) return {};
  // Opened first, so that no more than |access| is asked of one that exists
  // (and READ_CONTROL, which its owner has, to read who that is). One made or
  // gone between the open and the create is looked at once more.
  for (int round = 0; round < 2; ++round) {
    base::win::ScopedHandle existing(
        OpenNamedObject(kind, name, access | READ_CONTROL, inheritable));
    if (existing.is_valid()) return AdoptExistingObject(kind, name, std::move(existing));
    // Only a missing name leads on to creating. Other errors, such as access denied, mean that a
    // second try would not help.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return {};
    base::win::ScopedHandle created(CreateNamedObject(kind, name, attributes));
    // Creating by a name that has just appeared can return a handle to that object with
    // ERROR_ALREADY_EXISTS. The handle is dropped and the next round opens the object instead, so
    // that its owner is checked.
    if (created.is_valid() && ::GetLastError() != ERROR_ALREADY_EXISTS) return created;
  }
  return {};
}

}  // namespace installer
