#include "desktop/windows/installer/service/signature_check.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/files/memory_mapped_file.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/windows_error_text.h"
#include "common_win32/authenticode_digest.h"
#include "common_win32/scoped_win32.h"
#include "common_win32/signer_check.h"
#include "desktop/common/branding/branding_config.h"

namespace installer {

using base::win::GetWindowsErrorText;

namespace {

using common_win32::ScopedCertChain;
using common_win32::ScopedCertContext;
using common_win32::ScopedCertStore;
using common_win32::ScopedCryptMsg;

// The places in a PE image that tell whether it has a certificate table.
constexpr uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr uint32_t kPeSignature = 0x4550;   // "PE\0\0"
constexpr size_t kPeHeaderOffsetField = 60;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kOptionalHeader = sizeof(kPeSignature) + kFileHeaderSize;
constexpr DWORD kSecurityDirectoryIndex = IMAGE_DIRECTORY_ENTRY_SECURITY;

// Where the data directories begin in each optional-header format; they
// differ because PE32+ widens the image base and the stack and heap sizes.
struct OptionalHeaderLayout {
  uint16_t magic;
  size_t directory_count;  // NumberOfRvaAndSizes
  size_t directories;
};
constexpr OptionalHeaderLayout kLayouts[] = {
    {IMAGE_NT_OPTIONAL_HDR32_MAGIC, 92, 96},
    {IMAGE_NT_OPTIONAL_HDR64_MAGIC, 108, 112},
};

// Little-endian reads that fail rather than go past the end.
template <typename T>
std::optional<T> ReadAt(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// The size field of the certificate-table directory entry; nullopt when the
// bytes are no PE32 or PE32+ image.
std::optional<uint32_t> CertificateTableSize(std::span<const uint8_t> image) {
  if (ReadAt<uint16_t>(image, 0) != kDosSignature) return std::nullopt;
  const std::optional<uint32_t> pe = ReadAt<uint32_t>(image, kPeHeaderOffsetField);
  if (!pe || ReadAt<uint32_t>(image, *pe) != kPeSignature) return std::nullopt;
  const uint64_t optional_header = uint64_t{*pe} + kOptionalHeader;
  const std::optional<uint16_t> magic = ReadAt<uint16_t>(image, optional_header);
  if (!magic) return std::nullopt;
  for (const OptionalHeaderLayout& layout : kLayouts) {
    if (layout.magic != *magic) continue;
    const std::optional<uint32_t> count =
        ReadAt<uint32_t>(image, optional_header + layout.directory_count);
    if (!count) return std::nullopt;
    if (*count <= kSecurityDirectoryIndex) return 0;  // The image has no such entry.
    const uint64_t entry = optional_header + layout.directories +
                           kSecurityDirectoryIndex * sizeof(IMAGE_DATA_DIRECTORY);
    return ReadAt<uint32_t>(image, entry + offsetof(IMAGE_DATA_DIRECTORY, Size));
  }
  return std::nullopt;
}

// Collects the lines of the signer walk; each begins with its nesting level.
class SignerLog {
 public:
  std::string& Line(int level) { return text_ += base::StringPrintf("Level %d: ", level); }
  std::string TakeText() { return std::move(text_); }

 private:
  std::string text_;
};

std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG message, DWORD type, DWORD index,
                                              SignerLog& log, int level, const char* size_error,
                                              const char* data_error) {
  DWORD size = 0;
  if (!::CryptMsgGetParam(message, type, index, nullptr, &size)) {
    log.Line(level) += size_error;
    return std::nullopt;
  }
  std::vector<BYTE> data(size);
  if (!::CryptMsgGetParam(message, type, index, data.data(), &size)) {
    log.Line(level) += data_error;
    return std::nullopt;
  }
  data.resize(size);
  return data;
}

std::optional<std::wstring> SimpleName(PCCERT_CONTEXT certificate) {
  DWORD size =
      ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring name(size, L'\0');
  size = ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(),
                              size);
  if (size <= 1) return std::nullopt;
  name.resize(size - 1);
  return name;
}

std::optional<std::string> Sha1Hex(PCCERT_CONTEXT certificate) {
  BYTE hash[20];
  DWORD size = sizeof(hash);
  if (!::CryptHashCertificate(0, CALG_SHA1, 0, certificate->pbCertEncoded,
                              certificate->cbCertEncoded, hash, &size))
    return std::nullopt;
  return base::HexEncode(hash, size);
}

// Writes the certificate's chain as this machine builds it now.
void LogTrustChain(PCCERT_CONTEXT certificate, HCERTSTORE store, SignerLog& log, int level) {
  log.Line(level) += "Trust chain:";
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  ScopedCertChain chain;
  if (!::CertGetCertificateChain(nullptr, certificate, nullptr, store, &para, 0, nullptr,
                                 chain.Receive())) {
    log.Line(level) += "Cannot get trust chain\n";
    return;
  }
  log.Line(level) +=
      base::StringPrintf("Chain trust status: %lu\n", chain.get()->TrustStatus.dwErrorStatus);
  for (DWORD c = 0; c < chain.get()->cChain; ++c) {
    const CERT_SIMPLE_CHAIN& simple = *chain.get()->rgpChain[c];
    for (DWORD e = 0; e < simple.cElement; ++e) {
      PCCERT_CONTEXT element = simple.rgpElement[e]->pCertContext;
      const std::optional<std::wstring> name = SimpleName(element);
      const std::optional<std::string> hash = Sha1Hex(element);
      if (!name || name->empty() || !hash) continue;
      log.Line(level) += base::StringPrintf("Chain %lu element: ", e) + base::WideToUTF8(*name) +
                         " " + *hash + "\n";
    }
  }
}

// Writes who signed the message and the signatures nested in it, until a
// signer by the expected name turns up. Only the log comes of it: whether
// that signer is genuine is the verdict's business.
bool MatchSigner(HCERTSTORE store, HCRYPTMSG message, DWORD encoding,
                 std::wstring_view expected_signer, SignerLog& log, int level) {
  std::optional<std::vector<BYTE>> count =
      MessageParam(message, CMSG_SIGNER_COUNT_PARAM, 0, log, level, "Cannot get signer count\n",
                   "Cannot get signer count\n");
  if (!count || count->size() < sizeof(DWORD)) return false;
  const DWORD signers = *reinterpret_cast<const DWORD*>(count->data());
  for (DWORD index = 0; index < signers; ++index) {
    std::optional<std::vector<BYTE>> info =
        MessageParam(message, CMSG_SIGNER_INFO_PARAM, index, log, level, "Cannot get signer size\n",
                     "Cannot get signer info\n");
    if (!info) continue;
    const auto& signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(info->data());
    CERT_INFO wanted = {};
    wanted.Issuer = signer.Issuer;
    wanted.SerialNumber = signer.SerialNumber;
    ScopedCertContext certificate(
        ::CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    if (!certificate) {
      log.Line(level) += "Cannot find certificate info in store\n";
      continue;
    }
    LogTrustChain(certificate.get(), store, log, level);
    // The name that counts: an organisation or e-mail address is no signer.
    const std::wstring name = common_win32::SubjectCommonName(certificate.get());
    if (name.empty()) {
      log.Line(level) += "Cert signer name has 0 size\n";
      continue;
    }
    if (name == expected_signer) return true;
    log.Line(level) += "Tried signer " + base::WideToUTF8(name) + "\n";
    if (level >= common_win32::kMaxSignatureNesting) continue;
    for (DWORD i = 0; i < signer.UnauthAttrs.cAttr; ++i) {
      const CRYPT_ATTRIBUTE& attribute = signer.UnauthAttrs.rgAttr[i];
      if (std::strcmp(attribute.pszObjId, common_win32::kNestedSignatureOid) != 0 ||
          attribute.cValue == 0)
        continue;
      CERT_BLOB blob = attribute.rgValue[0];
      ScopedCertStore nested_store;
      ScopedCryptMsg nested_message;
      if (::CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                             CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr,
                             nested_store.Receive(), nested_message.Receive(), nullptr) &&
          MatchSigner(nested_store.get(), nested_message.get(), encoding, expected_signer, log,
                      level + 1))
        return true;
    }
  }
  log.Line(level) += "Cannot find any viable signers\n";
  return false;
}

// Whether the file holds bytes that its signature leaves out, such as
// something tucked into the certificate table.
bool HoldsUnsignedData(const base::FilePath& path) {
  base::MemoryMappedFile file;
  return file.Initialize(path) && !common_win32::SignedImageEnd(file.bytes());
}

}  // namespace

bool HasEmbeddedSignature(const base::FilePath& path, bool* has_signature) {
  base::MemoryMappedFile file;
  if (!file.Initialize(path)) return false;
  const std::optional<uint32_t> size = CertificateTableSize(file.bytes());
  if (!size) return false;
  *has_signature = *size != 0;
  return true;
}

bool VerifyFileSignature(const base::FilePath& path, std::string* signature_log) {
  const std::wstring expected_signer =
      base::UTF8ToWide(branding::GetBrandingConfig().GetExpectedSigner());
  const LONG trust = common_win32::VerifyFirstSignature(path.value().c_str());
  if (trust != ERROR_SUCCESS && signature_log) {
    *signature_log += base::StringPrintf("Cannot WinVerifyTrust: %ld, %s\n", trust,
                                         GetWindowsErrorText(::GetLastError()).c_str());
  }
  // The walk only writes who signed the file, which the caller wants to see
  // above all when the file is refused.
  if (signature_log) {
    ScopedCertStore store;
    ScopedCryptMsg message;
    DWORD encoding = 0;
    if (!::CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.value().c_str(),
                            CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                            CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, nullptr, nullptr,
                            store.Receive(), message.Receive(), nullptr)) {
      *signature_log += "Cannot CryptQueryObject:" + GetWindowsErrorText(::GetLastError()) + "\n";
      return false;
    }
    SignerLog log;
    MatchSigner(store.get(), message.get(), encoding, expected_signer, log, 0);
    *signature_log += log.TakeText();
    if (HoldsUnsignedData(path)) *signature_log += "The file holds data outside its signature\n";
  }
  // The rule of who is genuine lives in one place, shared with the bootstrap
  // for older Windows; it says why a signer by the expected name does not
  // count.
  return trust == ERROR_SUCCESS &&
         common_win32::IsSignedBy(path.value().c_str(), expected_signer, signature_log);
}

}  // namespace installer
