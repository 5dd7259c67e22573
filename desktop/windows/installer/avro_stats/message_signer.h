// The tag that binds a signed statistics message to this installer:
// HMAC-SHA256 of the message under a key derived from a password and a salt.
// Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_MESSAGE_SIGNER_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_MESSAGE_SIGNER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace installer {

inline constexpr size_t kMessageTagSize = 32;

// Base64 of the 32-byte tag of `data`. When the key cannot be derived or the
// HMAC cannot be set up the tag is 32 zero bytes, which no real tag equals
// in practice, so a check against it fails rather than passing silently.
std::string SignPayload(std::string_view password, std::string_view data, std::string_view salt);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_MESSAGE_SIGNER_H_
