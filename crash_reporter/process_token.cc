#include "crash_reporter/process_token.h"

#include <sddl.h>

#include <vector>

#include "base/win/scoped_handle.h"

namespace crash_reporter {
namespace {

// The token information |kind| of |process|, empty when it cannot be read.
// Kept in DWORDs, so that the structures read from it are aligned.
std::vector<DWORD> ReadTokenInformation(HANDLE process, TOKEN_INFORMATION_CLASS kind) {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw_token)) return {};
  base::win::ScopedHandle token(raw_token);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!::GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) return {};
  return buffer;
}

}  // namespace

std::optional<std::wstring> ProcessUserSid(HANDLE process) {
  std::vector<DWORD> user = ReadTokenInformation(process, TokenUser);
  if (user.empty()) return std::nullopt;
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
    return std::nullopt;
  base::win::ScopedLocalAlloc owned(text);
  return std::wstring(text);
}

std::optional<DWORD> ProcessIntegrityLevel(HANDLE process) {
  std::vector<DWORD> label = ReadTokenInformation(process, TokenIntegrityLevel);
  if (label.empty()) return std::nullopt;
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
  if (!::IsValidSid(sid) || *::GetSidSubAuthorityCount(sid) == 0) return std::nullopt;
  // The level is the label's last sub-authority.
  return *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1);
}

}  // namespace crash_reporter
