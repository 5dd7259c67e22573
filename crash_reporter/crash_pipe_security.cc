#include "crash_reporter/crash_pipe_security.h"

#include <windows.h>

#include <sddl.h>

#include <optional>

#include "base/strings/stringprintf.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/process_token.h"

namespace crash_reporter {
namespace {

// The reporter's end adds its further instances with this right, which
// clients never need.
constexpr DWORD kReporterAccess = kCrashPipeClientAccess | FILE_CREATE_PIPE_INSTANCE;
// Protected, so that nothing is inherited from the pipe file system's own
// defaults; low integrity, no write-up, so that low-integrity clients may
// connect.
constexpr wchar_t kDescriptorFormat[] =
    L"D:P(A;;0x%lx;;;%ls)(A;;0x%lx;;;SY)(A;;0x%lx;;;BA)S:(ML;;NW;;;LW)";

}  // namespace

std::wstring CrashPipeSecurityText(const std::wstring& user_sid) {
  return base::StringPrintf(kDescriptorFormat, kReporterAccess, user_sid.c_str(),
                            kCrashPipeClientAccess, kCrashPipeClientAccess);
}

base::win::ScopedLocalAlloc MakeCrashPipeSecurityDescriptor() {
  std::optional<std::wstring> user = ProcessUserSid(::GetCurrentProcess());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!user || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                   CrashPipeSecurityText(*user).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return base::win::ScopedLocalAlloc();
  return base::win::ScopedLocalAlloc(descriptor);
}

}  // namespace crash_reporter
