// The Authenticode check that an executable comes from its expected
// publisher before an installer runs it. Stateless; any thread.
#ifndef COMMON_WIN32_SIGNER_CHECK_H_
#define COMMON_WIN32_SIGNER_CHECK_H_

#include <string_view>

namespace common_win32 {

// The attribute that carries a signature nested in another.
inline constexpr char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";
// Nothing genuine nests signatures deeper; a crafted file must not be able
// to exhaust the stack.
inline constexpr int kMaxSignatureNesting = 8;

// WinVerifyTrust's verdict on the file at |path|: its own signature and that
// the file is unchanged since it was signed (0 when both hold). It looks at
// the first signature only and may accept a certificate of an untrusted
// root, so it is only the start of a check.
long VerifyFirstSignature(const wchar_t* path);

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
