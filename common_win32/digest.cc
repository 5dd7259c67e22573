#include "common_win32/digest.h"

#include <cstring>

namespace common_win32 {
namespace {

// Windows XP has these hashes from its third service pack on; its headers,
// which the bootstrap is built against, leave them out.
constexpr ALG_ID kSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;
constexpr ALG_ID kSha384 = ALG_CLASS_HASH | ALG_TYPE_ANY | 13;
constexpr ALG_ID kSha512 = ALG_CLASS_HASH | ALG_TYPE_ANY | 14;

struct StrongDigest {
  const char* oid;
  ALG_ID algorithm;
};
// MD5 and SHA-1 are missing on purpose: collisions of both can be made.
constexpr StrongDigest kStrongDigests[] = {
    {szOID_NIST_sha256, kSha256},
    {szOID_NIST_sha384, kSha384},
    {szOID_NIST_sha512, kSha512},
};

}  // namespace

std::optional<ALG_ID> StrongDigestAlgorithm(const char* oid) {
  for (const StrongDigest& digest : kStrongDigests) {
    if (oid && std::strcmp(oid, digest.oid) == 0) return digest.algorithm;
  }
  return std::nullopt;
}

bool AcquireHashProvider(ScopedCryptProvider* provider) {
  return CryptAcquireContextW(provider->Receive(), nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT);
}

std::optional<std::vector<BYTE>> HashValue(HCRYPTHASH hash) {
  DWORD size = 0;
  DWORD size_size = sizeof(size);
  if (!CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &size_size, 0))
    return std::nullopt;
  std::vector<BYTE> value(size);
  if (!CryptGetHashParam(hash, HP_HASHVAL, value.data(), &size, 0)) return std::nullopt;
  value.resize(size);
  return value;
}

bool StartHash(HCRYPTPROV provider, ALG_ID algorithm, std::span<const BYTE> data,
               ScopedCryptHash* hash) {
  return CryptCreateHash(provider, algorithm, 0, 0, hash->Receive()) &&
         CryptHashData(hash->get(), data.data(), static_cast<DWORD>(data.size()), 0);
}

std::optional<std::vector<BYTE>> Digest(ALG_ID algorithm, std::span<const BYTE> data) {
  ScopedCryptProvider provider;
  ScopedCryptHash hash;
  if (!AcquireHashProvider(&provider) || !StartHash(provider.get(), algorithm, data, &hash))
    return std::nullopt;
  return HashValue(hash.get());
}

}  // namespace common_win32
