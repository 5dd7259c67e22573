#include "common_win32/signer_check.h"

#include <windows.h>
// After windows.h, which they build on.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common_win32/authenticode_digest.h"
#include "common_win32/countersignature.h"
#include "common_win32/scoped_win32.h"

namespace common_win32 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
// Time-validity faults that a timestamp can answer; any other fault of the
// chain refuses the signer outright.
constexpr DWORD kTimeFaults = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID;

// A read-only view of the whole file, for the digest of nested signers.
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

// A message parameter, by the usual size query then read.
std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG message, DWORD type, DWORD index) {
  DWORD size = 0;
  if (!CryptMsgGetParam(message, type, index, nullptr, &size)) return std::nullopt;
  std::vector<BYTE> data(size);
  if (!CryptMsgGetParam(message, type, index, data.data(), &size)) return std::nullopt;
  data.resize(size);
  return data;
}

template <typename T>
struct Decoded {
  base::win::ScopedLocalAlloc memory;
  const T* operator->() const { return static_cast<const T*>(memory.get()); }
};

template <typename T>
std::optional<Decoded<T>> Decode(LPCSTR structure, const BYTE* data, DWORD size) {
  Decoded<T> decoded;
  DWORD decoded_size = 0;
  if (!CryptDecodeObjectEx(kEncoding, structure, data, size, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                           decoded.memory.Receive(), &decoded_size))
    return std::nullopt;
  return decoded;
}

ScopedCertContext FindCertificate(HCERTSTORE store, const CMSG_SIGNER_INFO& signer) {
  CERT_INFO wanted = {};
  wanted.Issuer = signer.Issuer;
  wanted.SerialNumber = signer.SerialNumber;
  return ScopedCertContext(
      CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
}

std::wstring SimpleName(PCCERT_CONTEXT certificate) {
  DWORD size =
      CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  size =
      CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
  name.resize(size > 0 ? size - 1 : 0);
  return name;
}

const CRYPT_ATTRIBUTE* FindAttribute(const CRYPT_ATTRIBUTES& attributes, const char* oid) {
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    if (lstrcmpA(attributes.rgAttr[i].pszObjId, oid) == 0 && attributes.rgAttr[i].cValue > 0)
      return &attributes.rgAttr[i];
  }
  return nullptr;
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

// The walk over a signature's signers and the signatures nested in them.
class SignerWalk {
 public:
  SignerWalk(std::span<const BYTE> file, std::wstring_view expected_signer)
      : file_(file), expected_signer_(expected_signer) {}

  bool FindTrustedSigner(HCERTSTORE store, HCRYPTMSG message, int depth) {
    std::optional<std::vector<BYTE>> count_param =
        MessageParam(message, CMSG_SIGNER_COUNT_PARAM, 0);
    if (!count_param || count_param->size() < sizeof(DWORD)) return false;
    DWORD count = *reinterpret_cast<const DWORD*>(count_param->data());
    for (DWORD index = 0; index < count; ++index) {
      std::optional<std::vector<BYTE>> info = MessageParam(message, CMSG_SIGNER_INFO_PARAM, index);
      if (!info) continue;
      const auto& signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(info->data());
      ScopedCertContext certificate = FindCertificate(store, signer);
      if (!certificate) continue;
      std::wstring name = SimpleName(certificate.get());
      if (name.empty()) continue;
      if (name == expected_signer_ && IsGenuine(store, message, index, signer, certificate.get()))
        return true;
      if (depth < kMaxSignatureNesting && SearchNested(signer, depth)) return true;
    }
    return false;
  }

 private:
  bool SearchNested(const CMSG_SIGNER_INFO& signer, int depth) {
    for (DWORD i = 0; i < signer.UnauthAttrs.cAttr; ++i) {
      const CRYPT_ATTRIBUTE& attribute = signer.UnauthAttrs.rgAttr[i];
      if (lstrcmpA(attribute.pszObjId, kNestedSignatureOid) != 0 || attribute.cValue == 0) continue;
      CERT_BLOB blob = attribute.rgValue[0];
      ScopedCertStore store;
      ScopedCryptMsg message;
      DWORD encoding = 0;
      if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                            CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, nullptr, nullptr,
                            store.Receive(), message.Receive(), nullptr))
        continue;
      if (FindTrustedSigner(store.get(), message.get(), depth + 1)) return true;
    }
    return false;
  }

  // A signer whose name matches counts only when nothing about it is
  // borrowed: a copied signature verifies against another file's digest, a
  // self-made certificate has no trusted root.
  bool IsGenuine(HCERTSTORE store, HCRYPTMSG message, DWORD index, const CMSG_SIGNER_INFO& signer,
                 PCCERT_CONTEXT certificate) {
    if (!SignatureVerifies(message, index, certificate) || !SignsThisFile(message)) return false;
    switch (CheckChain(certificate, store, nullptr, szOID_PKIX_KP_CODE_SIGNING)) {
      case ChainTrust::kTrusted:
        return true;
      case ChainTrust::kUntrusted:
        return false;
      case ChainTrust::kOutOfTime:
        break;
    }
    std::optional<FILETIME> signed_at = TimestampTime(store, message, index, signer);
    return signed_at && CheckChain(certificate, store, &*signed_at, szOID_PKIX_KP_CODE_SIGNING) ==
                            ChainTrust::kTrusted;
  }

  static bool SignatureVerifies(HCRYPTMSG message, DWORD index, PCCERT_CONTEXT certificate) {
    CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA para = {};
    para.cbSize = sizeof(para);
    para.dwSignerIndex = index;
    para.dwSignerType = CMSG_VERIFY_SIGNER_CERT;
    para.pvSigner = const_cast<CERT_CONTEXT*>(certificate);
    return CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &para);
  }

  // The signed content names the digest of the file it was made for.
  bool SignsThisFile(HCRYPTMSG message) {
    std::optional<std::vector<BYTE>> type = MessageParam(message, CMSG_INNER_CONTENT_TYPE_PARAM, 0);
    if (!type || lstrcmpA(reinterpret_cast<const char*>(type->data()), kIndirectDataOid) != 0)
      return false;
    std::optional<std::vector<BYTE>> content = MessageParam(message, CMSG_CONTENT_PARAM, 0);
    if (!content) return false;
    auto indirect = Decode<SPC_INDIRECT_DATA_CONTENT>(SPC_INDIRECT_DATA_CONTENT_STRUCT,
                                                      content->data(), content->size());
    if (!indirect) return false;
    ALG_ID algorithm = CertOIDToAlgId((*indirect)->DigestAlgorithm.pszObjId);
    if (GET_ALG_CLASS(algorithm) != ALG_CLASS_HASH) return false;
    std::optional<std::vector<BYTE>> digest = AuthenticodeDigest(file_, algorithm);
    const CRYPT_HASH_BLOB& named = (*indirect)->Digest;
    return digest && std::ranges::equal(*digest, std::span(named.pbData, named.cbData));
  }

  // The time at which a valid countersignature by a trusted timestamping
  // authority says the signer's signature existed.
  static std::optional<FILETIME> TimestampTime(HCERTSTORE store, HCRYPTMSG message, DWORD index,
                                               const CMSG_SIGNER_INFO& signer) {
    const CRYPT_ATTRIBUTE* countersignature =
        FindAttribute(signer.UnauthAttrs, szOID_RSA_counterSign);
    std::optional<std::vector<BYTE>> encoded_signer =
        MessageParam(message, CMSG_ENCODED_SIGNER, index);
    if (!countersignature || !encoded_signer) return std::nullopt;
    const CRYPT_ATTR_BLOB& value = countersignature->rgValue[0];
    auto stamp = Decode<CMSG_SIGNER_INFO>(PKCS7_SIGNER_INFO, value.pbData, value.cbData);
    if (!stamp) return std::nullopt;
    ScopedCertContext authority = FindCertificate(store, *stamp->operator->());
    if (!authority || !VerifyCountersignature(std::span(value.pbData, value.cbData),
                                              *encoded_signer, authority.get()))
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

  std::span<const BYTE> file_;
  std::wstring_view expected_signer_;
};

}  // namespace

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

bool IsSignedBy(const wchar_t* path, std::wstring_view expected_signer) {
  if (expected_signer.empty() || VerifyFirstSignature(path) != ERROR_SUCCESS) return false;
  MappedFile file;
  if (!file.Open(path)) return false;
  ScopedCertStore store;
  ScopedCryptMsg message;
  DWORD encoding = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, nullptr, nullptr,
                        store.Receive(), message.Receive(), nullptr))
    return false;
  return SignerWalk(file.bytes(), expected_signer).FindTrustedSigner(store.get(), message.get(), 0);
}

}  // namespace common_win32
