#include "common_win32/signer_check.h"

#include <windows.h>
// After windows.h, which they build on.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common_win32/authenticode_digest.h"
#include "common_win32/der.h"
#include "common_win32/digest.h"
#include "common_win32/scoped_win32.h"
#include "common_win32/signer_info.h"

namespace common_win32 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// The object identifiers that the walk compares, as DER: 1.2.840.113549.1.7.2
// (PKCS #7 signed data) and 1.3.6.1.4.1.311.2.1.4 (Authenticode's indirect
// data, which names the file's digest).
constexpr BYTE kSignedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                   0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr BYTE kIndirectDataOid[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04,
                                     0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
// Time-validity faults that a timestamp can answer; any other fault of the
// chain refuses the signer outright.
constexpr DWORD kTimeFaults = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID;

// A read-only view of the whole file: its signatures and its digest are
// read from the same bytes.
class MappedFile {
 public:
  bool Open(const wchar_t* path) {
    base::win::ScopedFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart == 0 || size.HighPart != 0)
      return false;
    base::win::ScopedHandle mapping(
        CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return false;
    view_.reset(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    size_ = size.LowPart;
    return view_.is_valid();
  }
  std::span<const BYTE> bytes() const { return {static_cast<const BYTE*>(view_.get()), size_}; }

 private:
  base::win::ScopedMappedView view_;
  size_t size_ = 0;
};

template <typename T>
struct Decoded {
  base::win::ScopedLocalAlloc memory;
  const T& operator*() const { return *static_cast<const T*>(memory.get()); }
  const T* operator->() const { return static_cast<const T*>(memory.get()); }
};

template <typename T>
std::optional<Decoded<T>> Decode(LPCSTR structure, std::span<const BYTE> der) {
  Decoded<T> decoded;
  DWORD decoded_size = 0;
  if (!CryptDecodeObjectEx(kEncoding, structure, der.data(), static_cast<DWORD>(der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, decoded.memory.Receive(),
                           &decoded_size))
    return std::nullopt;
  return decoded;
}

// The parts of a PKCS #7 signed-data that the walk reads, exactly as they
// lie in its encoding: what is hashed and what is decoded are the same
// bytes.
struct SignedData {
  std::span<const BYTE> content_type;  // The DER of its object identifier.
  DerElement content;
  std::vector<std::span<const BYTE>> signers;  // The DER of each SignerInfo.
};

// ContentInfo { signedData, [0] SignedData { version, digest algorithms,
// ContentInfo { type, [0] content }, [0] certificates, [1] CRLs, signers } }.
std::optional<SignedData> ReadSignedData(std::span<const BYTE> pkcs7) {
  std::optional<DerElement> info = ReadOnlyDerElement(pkcs7, kDerSequence);
  if (!info) return std::nullopt;
  DerReader info_fields(info->content);
  std::optional<DerElement> type = info_fields.Next(kDerObjectIdentifier);
  std::optional<DerElement> wrapped = info_fields.Next(kDerContextZero);
  if (!type || !std::ranges::equal(type->whole, kSignedDataOid) || !wrapped || !info_fields.AtEnd())
    return std::nullopt;
  std::optional<DerElement> signed_data = ReadOnlyDerElement(wrapped->content, kDerSequence);
  if (!signed_data) return std::nullopt;
  DerReader fields(signed_data->content);
  std::optional<DerElement> encapsulated;
  if (!fields.Next(kDerInteger) || !fields.Next(kDerSet) ||
      !(encapsulated = fields.Next(kDerSequence)))
    return std::nullopt;
  fields.Next(kDerContextZero);  // Certificates, which the store reads.
  fields.Next(kDerContextOne);   // Revocation lists.
  std::optional<DerElement> signer_infos = fields.Next(kDerSet);
  if (!signer_infos || !fields.AtEnd()) return std::nullopt;

  DerReader encapsulated_fields(encapsulated->content);
  std::optional<DerElement> content_type = encapsulated_fields.Next(kDerObjectIdentifier);
  std::optional<DerElement> content_wrapper = encapsulated_fields.Next(kDerContextZero);
  if (!content_type || !content_wrapper || !encapsulated_fields.AtEnd()) return std::nullopt;
  DerReader content_reader(content_wrapper->content);
  std::optional<DerElement> content = content_reader.Next();
  if (!content || !content_reader.AtEnd()) return std::nullopt;

  SignedData result{content_type->whole, *content, {}};
  for (DerReader signers(signer_infos->content); !signers.AtEnd();) {
    std::optional<DerElement> signer = signers.Next(kDerSequence);
    if (!signer) return std::nullopt;
    result.signers.push_back(signer->whole);
  }
  return result;
}

ScopedCertStore CertificatesOf(std::span<const BYTE> pkcs7) {
  CERT_BLOB blob = {static_cast<DWORD>(pkcs7.size()), const_cast<BYTE*>(pkcs7.data())};
  ScopedCertStore store;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr,
                        store.Receive(), nullptr, nullptr))
    return ScopedCertStore();
  return store;
}

ScopedCertContext FindCertificate(HCERTSTORE store, const CMSG_SIGNER_INFO& signer) {
  CERT_INFO wanted = {};
  wanted.Issuer = signer.Issuer;
  wanted.SerialNumber = signer.SerialNumber;
  return ScopedCertContext(
      CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
}

const CRYPT_ATTRIBUTE* FindAttribute(const CRYPT_ATTRIBUTES& attributes, const char* oid) {
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    if (std::strcmp(attributes.rgAttr[i].pszObjId, oid) == 0 && attributes.rgAttr[i].cValue > 0)
      return &attributes.rgAttr[i];
  }
  return nullptr;
}

const CERT_EXTENSION* FindExtension(PCCERT_CONTEXT certificate, const char* oid) {
  const CERT_INFO& info = *certificate->pCertInfo;
  return CertFindExtension(oid, info.cExtension, info.rgExtension);
}

template <typename T>
std::optional<Decoded<T>> DecodeExtension(const CERT_EXTENSION& extension, LPCSTR structure) {
  return Decode<T>(structure, std::span(extension.Value.pbData, extension.Value.cbData));
}

// Whether the certificate may issue others, by either form of the basic
// constraints; one whose constraints cannot be read counts as a CA's.
bool IsCertificateAuthority(PCCERT_CONTEXT certificate) {
  if (const CERT_EXTENSION* extension = FindExtension(certificate, szOID_BASIC_CONSTRAINTS2)) {
    auto constraints =
        DecodeExtension<CERT_BASIC_CONSTRAINTS2_INFO>(*extension, X509_BASIC_CONSTRAINTS2);
    if (!constraints || (*constraints)->fCA) return true;
  }
  if (const CERT_EXTENSION* extension = FindExtension(certificate, szOID_BASIC_CONSTRAINTS)) {
    auto constraints =
        DecodeExtension<CERT_BASIC_CONSTRAINTS_INFO>(*extension, X509_BASIC_CONSTRAINTS);
    if (!constraints) return true;
    const CRYPT_BIT_BLOB& type = (*constraints)->SubjectType;
    if (type.cbData > 0 && (type.pbData[0] & CERT_CA_SUBJECT_FLAG)) return true;
  }
  return false;
}

// Whether the certificate's own extended usage names code signing. A
// certificate without one is valid for every use as far as its chain goes,
// which is not a statement that it signs code.
bool NamesCodeSigning(PCCERT_CONTEXT certificate) {
  const CERT_EXTENSION* extension = FindExtension(certificate, szOID_ENHANCED_KEY_USAGE);
  if (!extension) return false;
  auto usage = DecodeExtension<CERT_ENHKEY_USAGE>(*extension, X509_ENHANCED_KEY_USAGE);
  if (!usage) return false;
  for (DWORD i = 0; i < (*usage)->cUsageIdentifier; ++i) {
    if (std::strcmp((*usage)->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0)
      return true;
  }
  return false;
}

enum class ChainTrust { kTrusted, kOutOfTime, kUntrusted };

// Builds the certificate's chain at |when| (now when null), with the
// message's certificates as intermediates, for the given extended usage.
ChainTrust CheckChain(PCCERT_CONTEXT certificate, HCERTSTORE extra, const FILETIME* when,
                      const char* usage) {
  LPSTR usages[] = {const_cast<LPSTR>(usage)};
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  ScopedCertChain chain;
  if (!CertGetCertificateChain(nullptr, certificate, const_cast<FILETIME*>(when), extra, &para, 0,
                               nullptr, chain.Receive()))
    return ChainTrust::kUntrusted;
  DWORD faults = chain.get()->TrustStatus.dwErrorStatus;
  if (faults == CERT_TRUST_NO_ERROR) return ChainTrust::kTrusted;
  return (faults & ~kTimeFaults) == 0 ? ChainTrust::kOutOfTime : ChainTrust::kUntrusted;
}

const char* FaultText(SignatureFault fault) {
  switch (fault) {
    case SignatureFault::kNone:
      break;
    case SignatureFault::kCertificateAuthority:
      return "its certificate is a certificate authority's";
    case SignatureFault::kNotForCodeSigning:
      return "its certificate does not name code signing among its uses";
    case SignatureFault::kWeakDigest:
      return "its digests are weaker than SHA-256";
    case SignatureFault::kOtherContent:
      return "the signed content is not what its signer signed";
    case SignatureFault::kOtherContentType:
      return "its signer signed content of another type";
    case SignatureFault::kBadSignature:
      return "its signature does not verify";
    case SignatureFault::kOtherFile:
      return "it was made for another file";
    case SignatureFault::kUntrusted:
      return "its certificate has no trusted root for code signing at signing time";
    case SignatureFault::kMalformed:
      return "its signature is malformed";
  }
  return "";
}

// The walk over a signature's signers and the signatures nested in them.
class SignerWalk {
 public:
  SignerWalk(std::span<const BYTE> file, std::wstring_view expected_signer, std::string* refusals)
      : file_(file), expected_signer_(expected_signer), refusals_(refusals) {}

  bool FindTrustedSigner(std::span<const BYTE> pkcs7, int depth) {
    std::optional<SignedData> data = ReadSignedData(pkcs7);
    ScopedCertStore store = CertificatesOf(pkcs7);
    if (!data || !store) return false;
    for (std::span<const BYTE> encoded : data->signers) {
      auto signer = Decode<CMSG_SIGNER_INFO>(PKCS7_SIGNER_INFO, encoded);
      if (!signer) continue;
      ScopedCertContext certificate = FindCertificate(store.get(), **signer);
      if (!certificate) continue;
      if (SubjectCommonName(certificate.get()) == expected_signer_) {
        const SignatureFault fault =
            Check(store.get(), *data, encoded, **signer, certificate.get());
        if (fault == SignatureFault::kNone) return true;
        Refuse(depth, fault);
      }
      if (depth < kMaxSignatureNesting && SearchNested(**signer, depth)) return true;
    }
    return false;
  }

 private:
  bool SearchNested(const CMSG_SIGNER_INFO& signer, int depth) {
    for (DWORD i = 0; i < signer.UnauthAttrs.cAttr; ++i) {
      const CRYPT_ATTRIBUTE& attribute = signer.UnauthAttrs.rgAttr[i];
      if (std::strcmp(attribute.pszObjId, kNestedSignatureOid) != 0) continue;
      for (DWORD value = 0; value < attribute.cValue; ++value) {
        const CRYPT_ATTR_BLOB& nested = attribute.rgValue[value];
        if (FindTrustedSigner(std::span(nested.pbData, nested.cbData), depth + 1)) return true;
      }
    }
    return false;
  }

  // A signer whose name matches counts only when nothing about it is
  // borrowed or weak: a copied signature verifies against another file's
  // digest or content, a self-made certificate has no trusted root, a CA's
  // certificate or one for other uses was never meant to sign programs.
  SignatureFault Check(HCERTSTORE store, const SignedData& data, std::span<const BYTE> encoded,
                       const CMSG_SIGNER_INFO& signer, PCCERT_CONTEXT certificate) {
    if (IsCertificateAuthority(certificate)) return SignatureFault::kCertificateAuthority;
    if (!NamesCodeSigning(certificate)) return SignatureFault::kNotForCodeSigning;
    if (!std::ranges::equal(data.content_type, kIndirectDataOid))
      return SignatureFault::kOtherContentType;
    // What is signed is the content without its own tag and length.
    const SignatureFault signed_content =
        VerifySignerInfo(encoded, data.content.content, kIndirectDataOid, certificate);
    if (signed_content != SignatureFault::kNone) return signed_content;
    const SignatureFault file = NamesThisFile(data.content);
    if (file != SignatureFault::kNone) return file;
    switch (CheckChain(certificate, store, nullptr, szOID_PKIX_KP_CODE_SIGNING)) {
      case ChainTrust::kTrusted:
        return SignatureFault::kNone;
      case ChainTrust::kUntrusted:
        return SignatureFault::kUntrusted;
      case ChainTrust::kOutOfTime:
        break;
    }
    std::optional<FILETIME> signed_at = TimestampTime(store, signer);
    return signed_at && CheckChain(certificate, store, &*signed_at, szOID_PKIX_KP_CODE_SIGNING) ==
                            ChainTrust::kTrusted
               ? SignatureFault::kNone
               : SignatureFault::kUntrusted;
  }

  // The signed content names the strong digest of the file it was made for.
  SignatureFault NamesThisFile(const DerElement& content) {
    auto indirect =
        Decode<SPC_INDIRECT_DATA_CONTENT>(SPC_INDIRECT_DATA_CONTENT_STRUCT, content.whole);
    if (!indirect) return SignatureFault::kMalformed;
    std::optional<ALG_ID> algorithm = StrongDigestAlgorithm((*indirect)->DigestAlgorithm.pszObjId);
    if (!algorithm) return SignatureFault::kWeakDigest;
    std::optional<std::vector<BYTE>> digest = AuthenticodeDigest(file_, *algorithm);
    const CRYPT_HASH_BLOB& named = (*indirect)->Digest;
    if (!digest) return SignatureFault::kMalformed;
    return std::ranges::equal(*digest, std::span(named.pbData, named.cbData))
               ? SignatureFault::kNone
               : SignatureFault::kOtherFile;
  }

  // The time at which a valid countersignature by a trusted timestamping
  // authority says the signer's signature existed.
  static std::optional<FILETIME> TimestampTime(HCERTSTORE store, const CMSG_SIGNER_INFO& signer) {
    const CRYPT_ATTRIBUTE* countersignature =
        FindAttribute(signer.UnauthAttrs, szOID_RSA_counterSign);
    if (!countersignature) return std::nullopt;
    const CRYPT_ATTR_BLOB& value = countersignature->rgValue[0];
    const std::span<const BYTE> encoded(value.pbData, value.cbData);
    auto stamp = Decode<CMSG_SIGNER_INFO>(PKCS7_SIGNER_INFO, encoded);
    if (!stamp) return std::nullopt;
    ScopedCertContext authority = FindCertificate(store, **stamp);
    const std::span<const BYTE> countersigned(signer.EncryptedHash.pbData,
                                              signer.EncryptedHash.cbData);
    if (!authority ||
        VerifySignerInfo(encoded, countersigned, {}, authority.get()) != SignatureFault::kNone)
      return std::nullopt;
    const CRYPT_ATTRIBUTE* time = FindAttribute((*stamp)->AuthAttrs, szOID_RSA_signingTime);
    if (!time) return std::nullopt;
    FILETIME signed_at;
    DWORD size = sizeof(signed_at);
    if (!CryptDecodeObjectEx(kEncoding, PKCS_UTC_TIME, time->rgValue[0].pbData,
                             time->rgValue[0].cbData, 0, nullptr, &signed_at, &size) ||
        CheckChain(authority.get(), store, &signed_at, szOID_PKIX_KP_TIMESTAMP_SIGNING) !=
            ChainTrust::kTrusted)
      return std::nullopt;
    return signed_at;
  }

  void Refuse(int depth, SignatureFault fault) {
    if (!refusals_) return;
    *refusals_ += "Level " + std::to_string(depth) +
                  ": The expected signer does not count: " + FaultText(fault) + "\n";
  }

  std::span<const BYTE> file_;
  std::wstring_view expected_signer_;
  std::string* refusals_;
};

}  // namespace

std::wstring SubjectCommonName(PCCERT_CONTEXT certificate) {
  const CERT_NAME_BLOB& subject = certificate->pCertInfo->Subject;
  auto name = Decode<CERT_NAME_INFO>(X509_UNICODE_NAME, std::span(subject.pbData, subject.cbData));
  if (!name) return {};
  const CERT_RDN_ATTR* found = nullptr;
  for (DWORD r = 0; r < (*name)->cRDN; ++r) {
    const CERT_RDN& rdn = (*name)->rgRDN[r];
    for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
      if (std::strcmp(rdn.rgRDNAttr[a].pszObjId, szOID_COMMON_NAME) != 0) continue;
      if (found) return {};  // Two names are no name.
      found = &rdn.rgRDNAttr[a];
    }
  }
  // Text types arrive as UTF-16, whose length counts its terminator in some
  // implementations and not in others; anything else is no name, and so is
  // one with a NUL inside, which would end it early for a reader of C text.
  if (!found || found->dwValueType == CERT_RDN_ENCODED_BLOB ||
      found->dwValueType == CERT_RDN_OCTET_STRING || found->dwValueType == CERT_RDN_ANY_TYPE)
    return {};
  std::wstring text(reinterpret_cast<const wchar_t*>(found->Value.pbData),
                    found->Value.cbData / sizeof(wchar_t));
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  return text.find(L'\0') == std::wstring::npos ? text : std::wstring();
}

long VerifyFirstSignature(const wchar_t* path) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
}

bool IsSignedBy(const wchar_t* path, std::wstring_view expected_signer, std::string* refusals) {
  if (expected_signer.empty() || VerifyFirstSignature(path) != ERROR_SUCCESS) return false;
  MappedFile file;
  if (!file.Open(path)) return false;
  std::optional<std::span<const BYTE>> signature = EmbeddedSignature(file.bytes());
  return signature &&
         SignerWalk(file.bytes(), expected_signer, refusals).FindTrustedSigner(*signature, 0);
}

}  // namespace common_win32
