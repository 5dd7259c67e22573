#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/files/file_util.h"
#include "base/logging.h"

namespace installer {
namespace {

// The trailer, ending at a position P of the file (integers little-endian):
//
//   "TRN"   3 bytes, at M = P - 7 - L
//   payload L bytes
//   L       unsigned 32-bit, the last 4 bytes before P
//
// P is the end of the file, or, in a signed file, the start of the
// certificate table: only there does the signature cover the payload, since
// the table itself and whatever follows it are outside the signed bytes.
constexpr std::string_view kTrailerMagic = "TRN";
constexpr uint64_t kTrailerLengthSize = 4;
constexpr uint64_t kTrailerOverhead = kTrailerMagic.size() + kTrailerLengthSize;

constexpr uint8_t k7zSignature[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};

// The parts of the image headers that tell a valid image and where its
// certificate table is.
constexpr uint8_t kDosSignature[] = {'M', 'Z'};
constexpr uint64_t kNewHeaderOffsetPosition = 60;
constexpr uint8_t kPeSignature[] = {'P', 'E', 0, 0};
constexpr uint64_t kMachinePosition = 4;  // after the PE signature
constexpr uint16_t kMachineX86 = 0x014C;
// The security directory entry (offset, then size), counted from the PE
// signature: in the 32-bit optional header, and in the 64-bit one.
constexpr uint64_t kSecurityDirectoryPosition32 = 152;
constexpr uint64_t kSecurityDirectoryPosition64 = 168;
constexpr uint64_t kSecurityDirectoryEntrySize = 8;

uint32_t ReadUint32(std::span<const uint8_t> bytes, uint64_t position) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + position, sizeof(value));
  return value;
}

uint16_t ReadUint16(std::span<const uint8_t> bytes, uint64_t position) {
  uint16_t value;
  std::memcpy(&value, bytes.data() + position, sizeof(value));
  return value;
}

bool HasBytesAt(std::span<const uint8_t> bytes, uint64_t position,
                std::span<const uint8_t> expected) {
  return position <= bytes.size() && expected.size() <= bytes.size() - position &&
         std::equal(expected.begin(), expected.end(), bytes.begin() + position);
}

struct SecurityDirectory {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// False when |image| is not a valid executable image.
bool ReadSecurityDirectory(std::span<const uint8_t> image, SecurityDirectory* directory) {
  if (!HasBytesAt(image, 0, kDosSignature) ||
      image.size() < kNewHeaderOffsetPosition + sizeof(uint32_t)) {
    return false;
  }
  const uint64_t pe = ReadUint32(image, kNewHeaderOffsetPosition);
  if (!HasBytesAt(image, pe, kPeSignature) || image.size() - pe < kMachinePosition + 2)
    return false;
  const uint16_t machine = ReadUint16(image, pe + kMachinePosition);
  const uint64_t entry =
      pe + (machine == kMachineX86 ? kSecurityDirectoryPosition32 : kSecurityDirectoryPosition64);
  if (image.size() < entry + kSecurityDirectoryEntrySize) return false;
  directory->offset = ReadUint32(image, entry);
  directory->size = ReadUint32(image, entry + sizeof(uint32_t));
  return true;
}

}  // namespace

PayloadManagerImpl::PayloadManagerImpl(const base::FilePath& executable) : executable_(executable) {
  type_ = Classify();
}

PayloadManagerImpl::~PayloadManagerImpl() = default;

PayloadType PayloadManagerImpl::Classify() {
  LOG(INFO) << "Reading Payload";
  if (!file_.Initialize(executable_)) {
    LOG(ERROR) << "Could not initialize memory mapped file";
    return kPayloadNone;
  }
  const std::span<const uint8_t> image = file_.bytes();

  SecurityDirectory security;
  if (!ReadSecurityDirectory(image, &security)) {
    LOG(ERROR) << "Not a valid executable image";
    return kPayloadCorrupted;
  }
  const bool is_signed = security.size != 0;
  if (is_signed && security.offset > image.size()) {
    LOG(ERROR) << "Security directory is located past the image file length";
    return kPayloadCorrupted;
  }

  bool inside_signature = false;
  if (!FindTrailerEndingAt(image.size())) {
    if (!is_signed || !FindTrailerEndingAt(security.offset)) {
      LOG(WARNING) << "No valid payload found";
      return kPayloadNone;
    }
    inside_signature = true;
  }

  if (!HasBytesAt(MappedPayload(), 0, k7zSignature)) return kPayloadTrackingData;
  if (is_signed && !inside_signature) {
    // Anyone can append bytes behind a signed file; a package there would be
    // run unchecked.
    LOG(ERROR) << "Found full package that is not covered by the signature";
    return kPayloadNone;
  }
  return kPayloadFullPackage;
}

bool PayloadManagerImpl::FindTrailerEndingAt(uint64_t end) {
  const std::span<const uint8_t> image = file_.bytes();
  if (end < kTrailerOverhead || end > image.size()) {
    VLOG(1) << "Could not find a valid starting position";
    return false;
  }
  const uint32_t length = ReadUint32(image, end - kTrailerLengthSize);
  if (length > end - kTrailerOverhead) {
    VLOG(1) << "Could not find a valid starting position";
    return false;
  }
  const uint64_t magic = end - kTrailerOverhead - length;
  if (!HasBytesAt(image, magic,
                  {reinterpret_cast<const uint8_t*>(kTrailerMagic.data()), kTrailerMagic.size()})) {
    VLOG(1) << "Payload data invalid";
    return false;
  }
  payload_start_ = magic + kTrailerMagic.size();
  payload_length_ = length;
  return true;
}

std::span<const uint8_t> PayloadManagerImpl::MappedPayload() const {
  return file_.bytes().subspan(payload_start_, payload_length_);
}

PayloadType PayloadManagerImpl::GetPayloadType() const { return type_; }

std::string PayloadManagerImpl::GetPayload() const {
  if (type_ == kPayloadNone || type_ == kPayloadCorrupted) return std::string();
  if (!external_data_.empty()) return external_data_;
  const std::span<const uint8_t> payload = MappedPayload();
  return std::string(payload.begin(), payload.end());
}

bool PayloadManagerImpl::WritePayloadToFile(const base::FilePath& path) const {
  if (type_ == kPayloadNone || type_ == kPayloadCorrupted) return false;
  LOG(INFO) << "Writing payload to file " << path.AsUTF8Unsafe();
  if (type_ == kPayloadFullPackage) {
    const std::span<const uint8_t> payload = MappedPayload();
    return base::WriteFile(
        path, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
  }
  return base::WriteFile(path, GetPayload());
}

bool PayloadManagerImpl::IsPayloadCopy(const base::FilePath& file) const {
  if (type_ != kPayloadFullPackage) return false;
  base::MemoryMappedFile copy;
  if (!copy.Initialize(file)) return false;
  const std::span<const uint8_t> payload = MappedPayload();
  return copy.length() == payload.size() &&
         std::equal(payload.begin(), payload.end(), copy.bytes().begin());
}

void PayloadManagerImpl::SetPayload(std::string data) {
  external_data_ = std::move(data);
  type_ = kPayloadExternalTrackingData;
}

}  // namespace installer
