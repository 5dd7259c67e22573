/*
 * Checks one PKCS #7 signer in two links: the content's digest must equal the one named in the
 * authenticated attributes, and the signature must verify over those attributes. VerifySignerInfo
 * takes the attributes from the same bytes twice, as the raw encoding to hash and as decoded
 * structures to search. It compares the content first, checks the signature last and returns the
 * first fault it meets.
 */
#include "common_win32/signer_info.h"

#include <algorithm>
#include <cstring>

#include "common_win32/der.h"
#include "common_win32/digest.h"
#include "common_win32/scoped_win32.h"

namespace common_win32 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The authenticated attributes exactly as they were signed: the encoding of
// the SignerInfo's [0] element with the tag of a SET, as PKCS #7 hashes
// them. They follow the version, the issuer and serial number, and the
// digest algorithm.
std::optional<std::vector<BYTE>> SignedAttributes(std::span<const BYTE> signer_info) {
  std::optional<DerElement> signer = ReadOnlyDerElement(signer_info, kDerSequence);
  if (!signer) return std::nullopt;
  DerReader fields(signer->content);
  std::optional<DerElement> attributes;
  // The fields are asked for by tag in their fixed order. A signer without authenticated
  // attributes has no [0] element here and ends as kMalformed.
  if (!fields.Next(kDerInteger) || !fields.Next(kDerSequence) || !fields.Next(kDerSequence) ||
      !(attributes = fields.Next(kDerContextZero)))
    return std::nullopt;
  std::vector<BYTE> encoded(attributes->whole.begin(), attributes->whole.end());
  // Only the tag changes, from A0 to 31; length and contents stay as they were encoded. Encoding
  // the decoded attributes anew could give other bytes, and a good signature would then fail.
  encoded[0] = kDerSet;
  return encoded;
}

// The one value of the one attribute |oid| among |attributes|: a signer
// that names something twice names nothing.
std::optional<std::span<const BYTE>> OnlyValue(const CRYPT_ATTRIBUTES& attributes,
                                               const char* oid) {
  std::optional<std::span<const BYTE>> found;
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attribute = attributes.rgAttr[i];
    if (std::strcmp(attribute.pszObjId, oid) != 0) continue;
    // A second attribute of this type, or one with zero or two values, gives nothing; taking the
    // first match would let the order of the attributes decide.
    if (found || attribute.cValue != 1) return std::nullopt;
    found = std::span<const BYTE>(attribute.rgValue[0].pbData, attribute.rgValue[0].cbData);
  }
  return found;
}

// Hash and key are both made in |provider|, as CryptoAPI needs for verifying, and are released on
// return while the caller still holds the provider.
bool SignatureVerifies(HCRYPTPROV provider, ALG_ID algorithm, std::span<const BYTE> attributes,
                       const CRYPT_DATA_BLOB& signature, PCCERT_CONTEXT certificate) {
  ScopedCryptHash hash;
  ScopedCryptKey key;
  if (!StartHash(provider, algorithm, attributes, &hash) ||
      !CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING,
                                &certificate->pCertInfo->SubjectPublicKeyInfo, key.Receive()))
    return false;
  // CryptoAPI takes signatures least significant byte first.
  std::vector<BYTE> seal(signature.pbData, signature.pbData + signature.cbData);
  std::reverse(seal.begin(), seal.end());
  return CryptVerifySignatureW(hash.get(), seal.data(), static_cast<DWORD>(seal.size()), key.get(),
                               nullptr, 0);
}

}  // namespace

SignatureFault VerifySignerInfo(std::span<const BYTE> signer_info, std::span<const BYTE> content,
                                std::span<const BYTE> content_type, PCCERT_CONTEXT certificate) {
  base::win::ScopedLocalAlloc decoded;
  DWORD decoded_size = 0;
  std::optional<std::vector<BYTE>> attributes = SignedAttributes(signer_info);
  if (!attributes ||
      !CryptDecodeObjectEx(kEncoding, PKCS7_SIGNER_INFO, signer_info.data(),
                           static_cast<DWORD>(signer_info.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                           decoded.Receive(), &decoded_size))
    return SignatureFault::kMalformed;
  // |signer| and what it points to lie in the buffer that |decoded| owns, so |decoded| must live
  // until the return.
  const auto& signer = *static_cast<const CMSG_SIGNER_INFO*>(decoded.get());

  // This algorithm digests both the content and the attributes, so one test covers both.
  std::optional<ALG_ID> algorithm = StrongDigestAlgorithm(signer.HashAlgorithm.pszObjId);
  if (!algorithm) return SignatureFault::kWeakDigest;
  if (!content_type.empty()) {
    std::optional<std::span<const BYTE>> type = OnlyValue(signer.AuthAttrs, szOID_RSA_contentType);
    if (!type || !std::ranges::equal(*type, content_type)) return SignatureFault::kOtherContentType;
  }
  std::optional<std::span<const BYTE>> digest_value =
      OnlyValue(signer.AuthAttrs, szOID_RSA_messageDigest);
  // The attribute's value is itself DER: for SHA-256 it is 04 20 and then 32 bytes, and only those
  // 32 are compared.
  std::optional<DerElement> named =
      digest_value ? ReadOnlyDerElement(*digest_value, kDerOctetString) : std::nullopt;
  std::optional<std::vector<BYTE>> actual = Digest(*algorithm, content);
  if (!named || !actual) return SignatureFault::kMalformed;
  if (!std::ranges::equal(named->content, *actual)) return SignatureFault::kOtherContent;

  ScopedCryptProvider provider;
  if (!AcquireHashProvider(&provider) || !SignatureVerifies(provider.get(), *algorithm, *attributes,
                                                            signer.EncryptedHash, certificate))
    return SignatureFault::kBadSignature;
  return SignatureFault::kNone;
}

}  // namespace common_win32
