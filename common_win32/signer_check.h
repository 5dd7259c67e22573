// The Authenticode check that an executable comes from its expected
// publisher before an installer runs it. Stateless; any thread.
#ifndef COMMON_WIN32_SIGNER_CHECK_H_
#define COMMON_WIN32_SIGNER_CHECK_H_

#include <string_view>

namespace common_win32 {

// True when the file at |path| carries a valid Authenticode signature and
// one of its signers, in the file's own signature or one nested in it, has
// the simple display name |expected_signer| (compared exactly) and is itself
// genuine: its signature verifies, what it signs is this very file, and its
// certificate chains to a trusted root for code signing. A certificate that
// has expired since passes when a valid timestamp shows that it was in force
// at signing time.
//
// The file must not change during the call; callers hold it open against
// writers.
bool IsSignedBy(const wchar_t* path, std::wstring_view expected_signer);

}  // namespace common_win32

#endif  // COMMON_WIN32_SIGNER_CHECK_H_
