#include "common_win32/authenticode_digest.h"

#include <cstring>

#include "common_win32/der.h"
#include "common_win32/digest.h"
#include "common_win32/scoped_win32.h"

namespace common_win32 {
namespace {

constexpr WORD kDosSignature = 0x5A4D;      // "MZ"
constexpr DWORD kPeSignature = 0x00004550;  // "PE\0\0"
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kOptionalHeaderStart = 4 + 20;  // After the signature and the file header.
constexpr WORD kPe32Magic = 0x10B;
constexpr WORD kPe32PlusMagic = 0x20B;
constexpr size_t kChecksumOffset = 64;  // Within the optional header, for both kinds.
constexpr size_t kPe32Directories = 96;
constexpr size_t kPe32PlusDirectories = 112;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kChecksumSize = 4;
// A certificate-table entry (WIN_CERTIFICATE): its length, revision and type,
// then the signature itself.
constexpr size_t kCertificateHeaderSize = 8;
// Entries are aligned to this; the padding is all that may follow a signature.
constexpr size_t kCertificateAlignment = 8;

template <typename T>
std::optional<T> ReadAt(std::span<const BYTE> image, size_t offset) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// The one signature that the table of |size| bytes at |table| holds, when
// at most its padding follows it. The table's length fields are outside
// what the signature covers: grown, they would carry anything along with a
// genuine signature.
std::optional<std::span<const BYTE>> OnlySignatureOfTable(std::span<const BYTE> image, size_t table,
                                                          size_t size) {
  std::optional<DWORD> entry_length = ReadAt<DWORD>(image, table);
  if (!entry_length || table + kCertificateHeaderSize > image.size()) return std::nullopt;
  std::optional<DerElement> signature =
      DerReader(image.subspan(table + kCertificateHeaderSize)).Next(kDerSequence);
  if (!signature) return std::nullopt;
  const size_t used = kCertificateHeaderSize + signature->whole.size();
  if (used > *entry_length || *entry_length > size || size - used >= kCertificateAlignment)
    return std::nullopt;
  return signature->whole;
}

// The byte ranges that the digest covers, in file order.
struct Layout {
  size_t checksum;
  size_t security_entry;
  size_t certificates;              // Where the covered image ends.
  std::span<const BYTE> signature;  // Empty in an image without one.
};

std::optional<Layout> ReadLayout(std::span<const BYTE> image) {
  if (ReadAt<WORD>(image, 0) != kDosSignature) return std::nullopt;
  std::optional<DWORD> pe = ReadAt<DWORD>(image, kPeOffsetField);
  if (!pe || ReadAt<DWORD>(image, *pe) != kPeSignature) return std::nullopt;
  size_t optional_header = size_t{*pe} + kOptionalHeaderStart;
  std::optional<WORD> magic = ReadAt<WORD>(image, optional_header);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  size_t directories =
      optional_header + (magic == kPe32Magic ? kPe32Directories : kPe32PlusDirectories);
  size_t security_entry = directories + IMAGE_DIRECTORY_ENTRY_SECURITY * kDirectoryEntrySize;
  std::optional<DWORD> table = ReadAt<DWORD>(image, security_entry);
  std::optional<DWORD> table_size = ReadAt<DWORD>(image, security_entry + sizeof(DWORD));
  if (!table || !table_size) return std::nullopt;
  Layout layout{optional_header + kChecksumOffset, security_entry, image.size()};
  if (*table_size != 0) {
    // Bytes after the table would be carried along unsigned.
    if (*table < security_entry + kDirectoryEntrySize || *table > image.size() ||
        image.size() - *table != *table_size)
      return std::nullopt;
    std::optional<std::span<const BYTE>> signature =
        OnlySignatureOfTable(image, *table, *table_size);
    if (!signature) return std::nullopt;
    layout.certificates = *table;
    layout.signature = *signature;
  }
  return layout;
}

bool HashRange(HCRYPTHASH hash, std::span<const BYTE> image, size_t begin, size_t end) {
  return CryptHashData(hash, image.data() + begin, static_cast<DWORD>(end - begin), 0);
}

}  // namespace

std::optional<std::span<const BYTE>> EmbeddedSignature(std::span<const BYTE> image) {
  std::optional<Layout> layout = ReadLayout(image);
  if (!layout || layout->signature.empty()) return std::nullopt;
  return layout->signature;
}

std::optional<size_t> SignedImageEnd(std::span<const BYTE> image) {
  std::optional<Layout> layout = ReadLayout(image);
  if (!layout) return std::nullopt;
  return layout->certificates;
}

std::optional<std::vector<BYTE>> AuthenticodeDigest(std::span<const BYTE> image, ALG_ID algorithm) {
  std::optional<Layout> layout = ReadLayout(image);
  if (!layout) return std::nullopt;
  ScopedCryptProvider provider;
  ScopedCryptHash hash;
  if (!AcquireHashProvider(&provider) ||
      !CryptCreateHash(provider.get(), algorithm, 0, 0, hash.Receive()))
    return std::nullopt;
  if (!HashRange(hash.get(), image, 0, layout->checksum) ||
      !HashRange(hash.get(), image, layout->checksum + kChecksumSize, layout->security_entry) ||
      !HashRange(hash.get(), image, layout->security_entry + kDirectoryEntrySize,
                 layout->certificates))
    return std::nullopt;
  return HashValue(hash.get());
}

}  // namespace common_win32
