/*
 * Packs values into one buffer of a size header followed by fields padded to 4 bytes, and reads
 * them back in the same order. Writes all go through WriteField, which also refreshes the header.
 * Reads all go through Take, which checks the bounds, so damaged input makes a read fail instead
 * of running past the payload. The iterator points into the pickle's buffer, so the pickle must
 * outlive it and not be written to meanwhile.
 */
#include "base/pickle.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/logging.h"

namespace base {

namespace {

constexpr size_t kAlignment = sizeof(uint32_t);
constexpr size_t kHeaderSize = sizeof(uint32_t);
// Room for a typical message before the buffer first grows.
constexpr size_t kInitialPayloadCapacity = 64;
// The largest wide-string count a reader accepts: 2 * count must stay far
// from overflowing a 32-bit size.
constexpr int32_t kMaxString16Count = 0x40000000 - 1;

// Rounds up to a multiple of 4: 5 gives 8, 4 stays 4 and 0 stays 0. The mask works only while the
// alignment is a power of two.
constexpr size_t AlignUp(size_t length) { return (length + kAlignment - 1) & ~(kAlignment - 1); }

uint32_t LoadUInt32(const char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

}  // namespace

Pickle::Pickle() : header_size_(kHeaderSize) {
  buffer_.reserve(kHeaderSize + kInitialPayloadCapacity);
  buffer_.resize(kHeaderSize);
  UpdateHeader();
}

// The header is whatever precedes the payload, so it may be longer than the size field: 16 bytes
// stating a payload of 8 have a header of 8. Input that is too short or inconsistent gives an
// empty pickle.
Pickle::Pickle(const void* data, size_t size) : header_size_(kHeaderSize) {
  const char* bytes = static_cast<const char*>(data);
  bool usable = size >= kHeaderSize;
  size_t header_size = 0;
  if (usable) {
    uint32_t payload_size = LoadUInt32(bytes);
    header_size = size - payload_size;  // Wraps around when the size lies.
    usable = payload_size <= size && header_size != 0 && header_size % kAlignment == 0;
  }
  if (!usable) {
    buffer_.resize(kHeaderSize);
    UpdateHeader();
    return;
  }
  buffer_.assign(bytes, bytes + size);
  header_size_ = header_size;
}

void Pickle::WriteInt(int value) { WriteField(&value, sizeof(value)); }

void Pickle::WriteString(std::string_view value) {
  CHECK(value.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  WriteInt(static_cast<int>(value.size()));
  WriteField(value.data(), value.size());
}

void Pickle::WriteString16(std::wstring_view value) {
  static_assert(sizeof(wchar_t) == 2, "wide strings are UTF-16");
  CHECK(value.size() <= static_cast<size_t>(kMaxString16Count));
  WriteInt(static_cast<int>(value.size()));
  WriteField(value.data(), value.size() * sizeof(wchar_t));
}

// Growing may move the buffer, so the source must not point into it. A 3-byte string takes 4 bytes
// here, after the 4 of its length.
void Pickle::WriteField(const void* bytes, size_t length) {
  size_t start = buffer_.size();
  // The padding is zeroed by resize.
  buffer_.resize(start + AlignUp(length));
  if (length) std::memcpy(buffer_.data() + start, bytes, length);
  UpdateHeader();
}

void Pickle::UpdateHeader() {
  uint32_t size = static_cast<uint32_t>(payload_size());
  std::memcpy(buffer_.data(), &size, sizeof(size));
}

PickleIterator::PickleIterator(const Pickle& pickle)
    : payload_(pickle.payload()), end_index_(pickle.payload_size()) {}

const char* PickleIterator::Take(size_t length) {
  // Compared by subtraction, as adding a huge length to the index could wrap around. The index
  // never passes the end, so the difference cannot go negative.
  if (length > end_index_ - read_index_) return nullptr;
  const char* field = payload_ + read_index_;
  // The last field may end without its padding.
  read_index_ = std::min(read_index_ + AlignUp(length), end_index_);
  return field;
}

template <typename T>
bool PickleIterator::ReadScalar(T* result) {
  const char* field = Take(sizeof(T));
  if (!field) return false;
  std::memcpy(result, field, sizeof(T));
  return true;
}

bool PickleIterator::ReadBool(bool* result) {
  // Only the first byte of the slot counts, as the senders write it.
  const char* field = Take(sizeof(int32_t));
  if (!field) return false;
  *result = field[0] != 0;
  return true;
}

bool PickleIterator::ReadInt(int* result) { return ReadScalar(result); }

// Checks the count against the bytes left before the caller allocates or copies anything. On
// failure the index goes back to the length field, so a failed string read consumes nothing.
bool PickleIterator::ReadLength(size_t unit_size, size_t* count) {
  size_t start = read_index_;
  int32_t length = 0;
  if (!ReadScalar(&length)) return false;
  bool valid = length >= 0 && (unit_size == 1 || length <= kMaxString16Count) &&
               static_cast<size_t>(length) * unit_size <= end_index_ - read_index_;
  if (!valid) {
    read_index_ = start;
    return false;
  }
  *count = static_cast<size_t>(length);
  return true;
}

bool PickleIterator::ReadString(std::string* result) {
  size_t length = 0;
  if (!ReadLength(1, &length)) return false;
  // Cannot be null: ReadLength has already made sure that this many bytes are left.
  const char* bytes = Take(length);
  result->assign(bytes, length);
  return true;
}

bool PickleIterator::ReadString16(std::wstring* result) {
  size_t count = 0;
  if (!ReadLength(sizeof(wchar_t), &count)) return false;
  const char* bytes = Take(count * sizeof(wchar_t));
  result->resize(count);
  if (count) std::memcpy(result->data(), bytes, count * sizeof(wchar_t));
  return true;
}

}  // namespace base
