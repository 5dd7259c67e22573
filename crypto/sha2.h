// One-shot SHA-256 of data in memory. Callable on any thread.
#ifndef CRYPTO_SHA2_H_
#define CRYPTO_SHA2_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace crypto {

inline constexpr size_t kSHA256Length = 32;

std::array<uint8_t, kSHA256Length> SHA256Hash(std::span<const uint8_t> input);
// The 32 raw digest bytes, not hexadecimal.
std::string SHA256HashString(std::string_view input);

}  // namespace crypto

#endif  // CRYPTO_SHA2_H_
