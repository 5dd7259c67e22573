/*
 * Builds version 4 GUIDs from 16 random bytes and checks GUID text by position. The check looks at
 * length, hyphens and hex digits only, so other versions and variants pass it too.
 */
#include "base/guid.h"

#include <cstdint>

#include "base/rand_util.h"
#include "base/strings/stringprintf.h"

namespace base {
namespace {

constexpr size_t kGuidLength = 36;
constexpr size_t kHyphenPositions[] = {8, 13, 18, 23};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string GenerateGUID() {
  uint64_t bytes[2];
  RandBytes(bytes, sizeof(bytes));
  // Version 4 in the high nibble of the third group, and the variant bits
  // 10xx at the start of the fourth.
  bytes[0] = (bytes[0] & 0xffffffffffff0fffULL) | 0x0000000000004000ULL;
  // The top digit keeps its low two bits: 0xf becomes 0xb and 0x0 becomes 0x8.
  bytes[1] = (bytes[1] & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;
  return StringPrintf("%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(bytes[0] >> 32),
                      static_cast<unsigned>((bytes[0] >> 16) & 0xffff),
                      static_cast<unsigned>(bytes[0] & 0xffff),
                      static_cast<unsigned>(bytes[1] >> 48),
                      static_cast<unsigned long long>(bytes[1] & 0xffffffffffffULL));
}

bool IsValidGUID(std::string_view text) {
  if (text.size() != kGuidLength) return false;
  size_t next_hyphen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound is tested first: after the hyphen at 23 |next_hyphen| is 4, one past the last
    // index of the array.
    if (next_hyphen < std::size(kHyphenPositions) && i == kHyphenPositions[next_hyphen]) {
      if (text[i] != '-') return false;
      ++next_hyphen;
    } else if (!IsHexDigit(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace base
