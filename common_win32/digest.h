// Hashes through CryptoAPI, which both installer libraries have on every
// Windows they run on, and the rule of which digests a signature may rest
// on. Stateless; any thread.
#ifndef COMMON_WIN32_DIGEST_H_
#define COMMON_WIN32_DIGEST_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <optional>
#include <span>
#include <vector>

#include "common_win32/scoped_win32.h"

namespace common_win32 {

// The hash algorithm that the digest algorithm |oid| names, when it is
// SHA-256 or stronger: the only digests a signature may rest on.
std::optional<ALG_ID> StrongDigestAlgorithm(const char* oid);

// A provider of hashes and of RSA signature checks.
bool AcquireHashProvider(ScopedCryptProvider* provider);

// A hash object of |provider| that has taken |data|.
bool StartHash(HCRYPTPROV provider, ALG_ID algorithm, std::span<const BYTE> data,
               ScopedCryptHash* hash);

// The value of a hash object that has taken all its data.
std::optional<std::vector<BYTE>> HashValue(HCRYPTHASH hash);

// The |algorithm| digest of |data|.
std::optional<std::vector<BYTE>> Digest(ALG_ID algorithm, std::span<const BYTE> data);

}  // namespace common_win32

#endif  // COMMON_WIN32_DIGEST_H_
