#include "crash_reporter/crash_pipe_security.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <map>
#include <string>

#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/process_token.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

constexpr DWORD kInstanceAccess = FILE_CREATE_PIPE_INSTANCE;

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return std::wstring();
  base::win::ScopedLocalAlloc owned(text);
  return text;
}

std::wstring WellKnownSidText(WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  return ::CreateWellKnownSid(type, nullptr, sid, &size) ? SidText(sid) : std::wstring();
}

base::win::ScopedHandle OwnToken() {
  HANDLE process_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token))
    return {};
  base::win::ScopedHandle owned(process_token);
  HANDLE impersonation = nullptr;
  ::DuplicateToken(process_token, SecurityImpersonation, &impersonation);
  return base::win::ScopedHandle(impersonation);
}

bool Grants(PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD access) {
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges = {};
  DWORD privileges_size = sizeof(privileges);
  DWORD granted = 0;
  BOOL allowed = FALSE;
  return ::AccessCheck(descriptor, token, access, &mapping, &privileges, &privileges_size, &granted,
                       &allowed) &&
         allowed && granted == access;
}

// The pipe made with the descriptor, its security read back from the
// system: the account, SYSTEM and the Administrators get what a client asks
// for (and the account, what the reporter needs to add instances), and no
// one else is named. (Wine ignores the switched-off groups of a restricted
// token, so "anyone else" is shown by the entries, not by a check.)
TEST(CrashPipeSecurityTest, GrantsExactlyWhatEachOpenerAsks) {
  base::win::ScopedLocalAlloc descriptor = MakeCrashPipeSecurityDescriptor();
  ASSERT_TRUE(descriptor);
  SECURITY_ATTRIBUTES security = {sizeof(security), descriptor.get(), FALSE};
  const std::wstring name = CrashReporterPipeName(::GetCurrentProcessId()) + L"-security-test";
  base::win::ScopedFileHandle pipe(
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE, 1, 512, 512, 0, &security));
  ASSERT_TRUE(pipe);

  PSID owner = nullptr;
  PSID group = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw_read_back = nullptr;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            ::GetSecurityInfo(
                pipe.get(), SE_KERNEL_OBJECT,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                &owner, &group, &dacl, nullptr, &raw_read_back));
  base::win::ScopedLocalAlloc read_back_memory(raw_read_back);
  // The access check reads the parts the system gave back.
  SECURITY_DESCRIPTOR read_back = {};
  ASSERT_TRUE(::InitializeSecurityDescriptor(&read_back, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorOwner(&read_back, owner, FALSE));
  ASSERT_TRUE(::SetSecurityDescriptorGroup(&read_back, group, FALSE));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&read_back, TRUE, dacl, FALSE));
  ASSERT_TRUE(dacl);
  std::map<std::wstring, DWORD> granted;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
    granted[SidText(&ace->SidStart)] |= ace->Mask;
  }
  const std::wstring user = ProcessUserSid(::GetCurrentProcess()).value_or(L"");
  EXPECT_EQ((std::map<std::wstring, DWORD>{
                {user, kCrashPipeClientAccess | kInstanceAccess},
                {WellKnownSidText(WinLocalSystemSid), kCrashPipeClientAccess},
                {WellKnownSidText(WinBuiltinAdministratorsSid), kCrashPipeClientAccess},
            }),
            granted);

  base::win::ScopedHandle own = OwnToken();
  ASSERT_TRUE(own);
  EXPECT_TRUE(Grants(&read_back, own.get(), kCrashPipeClientAccess));
  EXPECT_TRUE(Grants(&read_back, own.get(), kInstanceAccess));
  // Nor more, whatever the owner may also be given by the system.
  EXPECT_FALSE(Grants(&read_back, own.get(), FILE_WRITE_EA));
  EXPECT_FALSE(Grants(&read_back, own.get(), FILE_EXECUTE));
}

}  // namespace
}  // namespace crash_reporter
