// The Authenticode check that an executable comes from its expected
// publisher before an installer runs it. Stateless; any thread.
#ifndef COMMON_WIN32_SIGNER_CHECK_H_
#define COMMON_WIN32_SIGNER_CHECK_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <string>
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

// The name of the certificate's subject that counts as its owner's: its
// common name, when it has exactly one. Empty otherwise; an organisation,
// unit or e-mail address names nobody here.
std::wstring SubjectCommonName(PCCERT_CONTEXT certificate);

// True when the file at |path| carries a valid Authenticode signature and
// one of its signers, in the file's own signature or one nested in it, has
// the common name |expected_signer| (compared exactly) and is itself
// genuine, by checks made here rather than by the system's verifier, which
// does not make all of them:
//  - its certificate is an end entity's whose extended usage names code
//    signing, and chains to a trusted root for code signing; one that has
//    expired since passes when a valid timestamp shows that it was in
//    force at signing time;
//  - its digest and the file digest its signed content names are SHA-256 or
//    stronger (a dual-signed file counts by its strong signature);
//  - its authenticated attributes carry the digest of the signed content,
//    and its signature over them verifies;
//  - the signed content names this very file's digest.
// When |refusals| is given, a line for each signer by that name that does
// not count is appended to it, saying why.
//
// The file must not change during the call; callers hold it open against
// writers.
bool IsSignedBy(const wchar_t* path, std::wstring_view expected_signer,
                std::string* refusals = nullptr);

}  // namespace common_win32

#endif  // COMMON_WIN32_SIGNER_CHECK_H_
