// Random numbers from the system's cryptographic source, for names that must
// not be guessed (temporary files, pipes) and for GUIDs. Any thread.
#ifndef BASE_RAND_UTIL_H_
#define BASE_RAND_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// Fills |output|. Ends the process if the system refuses: nothing that asks
// for randomness can go on safely without it.
void RandBytes(void* output, size_t size);
uint64_t RandUint64();
std::string RandBytesAsString(size_t size);

}  // namespace base

#endif  // BASE_RAND_UTIL_H_
