/*
 * Draws all randomness from RtlGenRandom through RandBytes, which the other functions use to fill
 * their results.
 */
#include "base/rand_util.h"

#include <windows.h>
// RtlGenRandom needs the declarations of ntsecapi.h, which windows.h leaves out.
#include <ntsecapi.h>

#include <algorithm>
#include <limits>

#include "base/logging.h"

namespace base {

void RandBytes(void* output, size_t size) {
  auto* bytes = static_cast<unsigned char*>(output);
  while (size > 0) {
    // The system call takes a 32-bit length, so a larger size_t goes in pieces: 0x100000000 bytes
    // take one call for 0xFFFFFFFF and one for 1.
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, std::numeric_limits<ULONG>::max()));
    CHECK(::RtlGenRandom(bytes, chunk)) << "The system random source failed.";
    bytes += chunk;
    size -= chunk;
  }
}

uint64_t RandUint64() {
  uint64_t value;
  RandBytes(&value, sizeof(value));
  return value;
}

std::string RandBytesAsString(size_t size) {
  std::string result(size, '\0');
  RandBytes(result.data(), size);
  return result;
}

}  // namespace base
