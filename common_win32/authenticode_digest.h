// The Authenticode digest of a PE file: the hash that a signature's
// indirect data names, over the whole image except its checksum, its
// certificate-table entry and the certificate table itself.
#ifndef COMMON_WIN32_AUTHENTICODE_DIGEST_H_
#define COMMON_WIN32_AUTHENTICODE_DIGEST_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <optional>
#include <span>
#include <vector>

namespace common_win32 {

// Where the part of |image| that a signature can cover ends: at its
// certificate table, or at the end of an image without one. Nothing when
// the file is not a PE image, or holds data that no signature covers: after
// its certificate table, or in the table beside the one signature and its
// padding.
std::optional<size_t> SignedImageEnd(std::span<const BYTE> image);

// The PKCS #7 signature in |image|'s certificate table, when SignedImageEnd
// accepts the image and it has one.
std::optional<std::span<const BYTE>> EmbeddedSignature(std::span<const BYTE> image);

// The digest of |image| with |algorithm| (CALG_SHA1, CALG_SHA_256, ...), or
// nothing when SignedImageEnd refuses the image or the hash is unavailable.
std::optional<std::vector<BYTE>> AuthenticodeDigest(std::span<const BYTE> image, ALG_ID algorithm);

}  // namespace common_win32

#endif  // COMMON_WIN32_AUTHENTICODE_DIGEST_H_
