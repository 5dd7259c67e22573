#include "desktop/windows/installer/service/shared_object_security.h"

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
  const base::win::ScopedLocalAlloc owned_text(text);
  *sid_string = text;
  return true;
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
  attributes_ = {sizeof(attributes_), descriptor_.get(), inheritable ? TRUE : FALSE};
  return &attributes_;
}

PACL SharedObjectSecurity::dacl() const {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!descriptor_.is_valid() ||
      !::GetSecurityDescriptorDacl(descriptor_.get(), &present, &dacl, &defaulted) || !present)
    return nullptr;
  return dacl;
}

}  // namespace installer
