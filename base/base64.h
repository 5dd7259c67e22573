// Base64 with the standard alphabet and '=' padding (RFC 4648, section 4), as
// signatures and file digests are exchanged in. Callable on any thread.
#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

std::string Base64Encode(std::span<const uint8_t> input);
std::string Base64Encode(std::string_view input);

// Strict: the text must be padded to a multiple of four characters and hold
// nothing but the alphabet, not even line breaks. On failure |output| is left
// empty.
bool Base64Decode(std::string_view input, std::string* output);

}  // namespace base

#endif  // BASE_BASE64_H_
