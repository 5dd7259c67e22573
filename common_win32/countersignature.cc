#include "common_win32/countersignature.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common_win32/scoped_win32.h"

namespace common_win32 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr BYTE kSequenceTag = 0x30;
constexpr BYTE kSetTag = 0x31;
constexpr BYTE kAuthenticatedAttributesTag = 0xA0;  // [0] IMPLICIT SET OF Attribute.
constexpr size_t kMaxLengthBytes = 4;

struct Element {
  BYTE tag;
  size_t begin;    // Of the whole element, header included.
  size_t content;  // Of its content.
  size_t end;
};

std::optional<Element> ReadElement(std::span<const BYTE> der, size_t offset) {
  if (offset + 2 > der.size()) return std::nullopt;
  Element element{der[offset], offset, offset + 2, 0};
  size_t length = der[offset + 1];
  if (length & 0x80) {
    size_t count = length & 0x7F;
    if (count == 0 || count > kMaxLengthBytes || element.content + count > der.size())
      return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | der[element.content + i];
    element.content += count;
  }
  if (length > der.size() - element.content) return std::nullopt;
  element.end = element.content + length;
  return element;
}

// The authenticated attributes exactly as they were signed: the encoding
// of the SignerInfo's [0] element with the tag of a SET, as PKCS #7 hashes
// them.
std::optional<std::vector<BYTE>> SignedAttributes(std::span<const BYTE> signer_info) {
  std::optional<Element> outer = ReadElement(signer_info, 0);
  if (!outer || outer->tag != kSequenceTag) return std::nullopt;
  for (size_t offset = outer->content; offset < outer->end;) {
    std::optional<Element> element = ReadElement(signer_info, offset);
    if (!element || element->end > outer->end) return std::nullopt;
    if (element->tag == kAuthenticatedAttributesTag) {
      std::vector<BYTE> attributes(signer_info.begin() + element->begin,
                                   signer_info.begin() + element->end);
      attributes[0] = kSetTag;
      return attributes;
    }
    offset = element->end;
  }
  return std::nullopt;
}

std::optional<std::vector<BYTE>> Hash(HCRYPTPROV provider, ALG_ID algorithm,
                                      std::span<const BYTE> data, ScopedCryptHash* keep = nullptr) {
  ScopedCryptHash hash;
  if (!CryptCreateHash(provider, algorithm, 0, 0, hash.Receive()) ||
      !CryptHashData(hash.get(), data.data(), static_cast<DWORD>(data.size()), 0))
    return std::nullopt;
  DWORD size = 0;
  DWORD size_size = sizeof(size);
  if (!CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &size_size, 0))
    return std::nullopt;
  std::vector<BYTE> value(size);
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, value.data(), &size, 0)) return std::nullopt;
  if (keep) *keep = std::move(hash);
  return value;
}

// The messageDigest attribute: the hash of what was countersigned.
std::optional<std::vector<BYTE>> MessageDigest(const CRYPT_ATTRIBUTES& attributes) {
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attribute = attributes.rgAttr[i];
    if (lstrcmpA(attribute.pszObjId, szOID_RSA_messageDigest) != 0 || attribute.cValue != 1)
      continue;
    base::win::ScopedLocalAlloc decoded;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(kEncoding, X509_OCTET_STRING, attribute.rgValue[0].pbData,
                             attribute.rgValue[0].cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                             decoded.Receive(), &size))
      return std::nullopt;
    auto* blob = static_cast<const CRYPT_DATA_BLOB*>(decoded.get());
    return std::vector<BYTE>(blob->pbData, blob->pbData + blob->cbData);
  }
  return std::nullopt;
}

base::win::ScopedLocalAlloc DecodeSignerInfo(std::span<const BYTE> der) {
  base::win::ScopedLocalAlloc decoded;
  DWORD size = 0;
  CryptDecodeObjectEx(kEncoding, PKCS7_SIGNER_INFO, der.data(), static_cast<DWORD>(der.size()),
                      CRYPT_DECODE_ALLOC_FLAG, nullptr, decoded.Receive(), &size);
  return decoded;
}

bool VerifyByHand(std::span<const BYTE> countersignature, std::span<const BYTE> signer,
                  PCCERT_CONTEXT authority) {
  base::win::ScopedLocalAlloc decoded_stamp = DecodeSignerInfo(countersignature);
  base::win::ScopedLocalAlloc decoded_signer = DecodeSignerInfo(signer);
  if (!decoded_stamp || !decoded_signer) return false;
  const auto& stamp = *static_cast<const CMSG_SIGNER_INFO*>(decoded_stamp.get());
  const CRYPT_DATA_BLOB& countersigned_hash =
      static_cast<const CMSG_SIGNER_INFO*>(decoded_signer.get())->EncryptedHash;
  std::span<const BYTE> signature(countersigned_hash.pbData, countersigned_hash.cbData);
  ALG_ID algorithm = CertOIDToAlgId(stamp.HashAlgorithm.pszObjId);
  std::optional<std::vector<BYTE>> attributes = SignedAttributes(countersignature);
  ScopedCryptProvider provider;
  if (GET_ALG_CLASS(algorithm) != ALG_CLASS_HASH || !attributes ||
      !CryptAcquireContextW(provider.Receive(), nullptr, nullptr, PROV_RSA_AES,
                            CRYPT_VERIFYCONTEXT))
    return false;

  std::optional<std::vector<BYTE>> countersigned = Hash(provider.get(), algorithm, signature);
  if (!countersigned || MessageDigest(stamp.AuthAttrs) != countersigned) return false;

  ScopedCryptHash hash;
  ScopedCryptKey key;
  if (!Hash(provider.get(), algorithm, *attributes, &hash) ||
      !CryptImportPublicKeyInfo(provider.get(), X509_ASN_ENCODING,
                                &authority->pCertInfo->SubjectPublicKeyInfo, key.Receive()))
    return false;
  // CryptoAPI takes signatures least significant byte first.
  std::vector<BYTE> seal(stamp.EncryptedHash.pbData,
                         stamp.EncryptedHash.pbData + stamp.EncryptedHash.cbData);
  std::reverse(seal.begin(), seal.end());
  return CryptVerifySignatureW(hash.get(), seal.data(), static_cast<DWORD>(seal.size()), key.get(),
                               nullptr, 0);
}

}  // namespace

bool VerifyCountersignature(std::span<const BYTE> countersignature, std::span<const BYTE> signer,
                            PCCERT_CONTEXT authority) {
  // Some implementations of the system call are stubs; the check by hand is
  // the same check.
  return CryptMsgVerifyCountersignatureEncoded(
             0, kEncoding, const_cast<BYTE*>(signer.data()), static_cast<DWORD>(signer.size()),
             const_cast<BYTE*>(countersignature.data()),
             static_cast<DWORD>(countersignature.size()), authority->pCertInfo) ||
         VerifyByHand(countersignature, signer, authority);
}

}  // namespace common_win32
