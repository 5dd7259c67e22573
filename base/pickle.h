// A flat record of typed fields, as the installer's processes send one per
// mailslot message. Little-endian throughout:
//
//   uint32 payload size | payload: fields, each starting on a 4-byte boundary
//
// int and bool take 4 bytes (bool as 0 or 1), a string
// is an int32 byte count then the bytes, a wide string an int32 count of
// UTF-16 units then the units; each field is padded with zeros to 4 bytes.
//
// A Pickle built from received bytes is checked first and read through a
// PickleIterator that never reads past the payload, whatever the bytes claim.
// A Pickle belongs to one thread at a time; copies are independent.
#ifndef BASE_PICKLE_H_
#define BASE_PICKLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Pickle {
 public:
  // An empty record to write to.
  Pickle();
  // A copy of |size| received bytes. When the header does not describe the
  // bytes (fewer than 4 bytes, a payload size larger than the data, a header
  // that is not a whole number of 4-byte words), the result is empty and every
  // read from it fails.
  Pickle(const void* data, size_t size);
  Pickle(const Pickle&) = default;
  Pickle& operator=(const Pickle&) = default;
  Pickle(Pickle&&) noexcept = default;
  Pickle& operator=(Pickle&&) noexcept = default;

  // The whole record, header included: what goes on the wire.
  const void* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }
  const char* payload() const { return buffer_.data() + header_size_; }
  size_t payload_size() const { return buffer_.size() - header_size_; }

  void WriteBool(bool value) { WriteInt(value ? 1 : 0); }
  void WriteInt(int value);
  void WriteString(std::string_view value);
  void WriteString16(std::wstring_view value);

 private:
  void WriteField(const void* bytes, size_t length);
  void UpdateHeader();

  std::vector<char> buffer_;
  size_t header_size_;
};

// Reads the fields of a Pickle in the order they were written. Each Read*
// returns false, and reads nothing, when the field is missing or malformed;
// the Pickle must outlive the iterator.
class PickleIterator {
 public:
  explicit PickleIterator(const Pickle& pickle);

  [[nodiscard]] bool ReadBool(bool* result);
  [[nodiscard]] bool ReadInt(int* result);
  [[nodiscard]] bool ReadString(std::string* result);
  [[nodiscard]] bool ReadString16(std::wstring* result);

 private:
  // The next |length| bytes, or null when fewer remain. Moves past them and
  // their padding.
  const char* Take(size_t length);
  template <typename T>
  bool ReadScalar(T* result);
  // The count word of a string of |unit_size|-byte units. False, reading
  // nothing, for a negative count or one whose units overrun the payload.
  bool ReadLength(size_t unit_size, size_t* count);

  const char* payload_;
  size_t read_index_ = 0;
  size_t end_index_;
};

}  // namespace base

#endif  // BASE_PICKLE_H_
