// Verification of an Authenticode timestamp in its PKCS #9 form: a
// countersignature by a timestamping authority over a signer's signature.
// Stateless; any thread.
#ifndef COMMON_WIN32_COUNTERSIGNATURE_H_
#define COMMON_WIN32_COUNTERSIGNATURE_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <span>

namespace common_win32 {

// True when |countersignature| (the DER of the authority's SignerInfo, as
// the signer's unauthenticated attribute carries it) is a valid signature by
// |authority| over the signature of |signer| (the countersigned SignerInfo,
// encoded).
bool VerifyCountersignature(std::span<const BYTE> countersignature, std::span<const BYTE> signer,
                            PCCERT_CONTEXT authority);

}  // namespace common_win32

#endif  // COMMON_WIN32_COUNTERSIGNATURE_H_
