#include "common_win32/der.h"

namespace common_win32 {
namespace {

constexpr BYTE kLongLengthFlag = 0x80;
// Nothing we read comes near 4 GiB; the indefinite form (no length bytes)
// is not DER.
constexpr size_t kMaxLengthBytes = 4;

std::optional<DerElement> ReadElement(std::span<const BYTE> data) {
  if (data.size() < 2) return std::nullopt;
  size_t header = 2;
  size_t length = data[1];
  if (length & kLongLengthFlag) {
    const size_t count = length & ~kLongLengthFlag;
    if (count == 0 || count > kMaxLengthBytes || data.size() - header < count) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | data[header + i];
    header += count;
  }
  if (length > data.size() - header) return std::nullopt;
  return DerElement{data[0], data.first(header + length), data.subspan(header, length)};
}

}  // namespace

std::optional<DerElement> DerReader::Next() {
  std::optional<DerElement> element = ReadElement(data_);
  if (element) data_ = data_.subspan(element->whole.size());
  return element;
}

std::optional<DerElement> DerReader::Next(BYTE tag) {
  if (data_.empty() || data_[0] != tag) return std::nullopt;
  return Next();
}

std::optional<DerElement> ReadOnlyDerElement(std::span<const BYTE> data, BYTE tag) {
  DerReader reader(data);
  std::optional<DerElement> element = reader.Next(tag);
  if (!element || !reader.AtEnd()) return std::nullopt;
  return element;
}

}  // namespace common_win32
