// The check of one PKCS #7 signer by hand: what its authenticated attributes
// say was signed, and its signature over them. A signature check must not
// rest on the system's message functions, some of which verify the
// signature without comparing the digest it carries with what it claims to
// sign. Stateless; any thread.
#ifndef COMMON_WIN32_SIGNER_INFO_H_
#define COMMON_WIN32_SIGNER_INFO_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <span>

namespace common_win32 {

// Why a signature does not count, for the signer check's report: the faults
// of a signer found here, and those of its certificate and signed content
// that the signer check finds.
enum class SignatureFault {
  kNone,
  kWeakDigest,        // A digest algorithm weaker than SHA-256.
  kOtherContent,      // The messageDigest is not the digest of the content.
  kOtherContentType,  // The signer says it signed content of another type.
  kBadSignature,      // The signature over the attributes does not verify.
  kMalformed,
  kCertificateAuthority,  // The signing certificate may issue others.
  kNotForCodeSigning,     // Its extended usage does not name code signing.
  kOtherFile,             // The signed content names another file's digest.
  kUntrusted,             // No trusted root for code signing at signing time.
};

// Whether |signer_info|, the DER of a PKCS #7 SignerInfo, is a signature by
// |certificate|'s RSA key over |content| with a strong digest: its
// authenticated attributes hold one messageDigest, the digest of |content|,
// and, when |content_type| (the DER of an object identifier) is given, one
// contentType of that type, and the signature over those attributes as they
// were encoded verifies (kNone), or its first fault.
SignatureFault VerifySignerInfo(std::span<const BYTE> signer_info, std::span<const BYTE> content,
                                std::span<const BYTE> content_type, PCCERT_CONTEXT certificate);

}  // namespace common_win32

#endif  // COMMON_WIN32_SIGNER_INFO_H_
