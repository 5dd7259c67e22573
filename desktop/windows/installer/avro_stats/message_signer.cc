#include "desktop/windows/installer/avro_stats/message_signer.h"

#include <array>
#include <optional>

#include "base/base64.h"
#include "crypto/hmac.h"
#include "crypto/pbkdf2.h"

namespace installer {

namespace {

constexpr unsigned kKeyDerivationIterations = 5;
constexpr size_t kKeyBytes = 128 / 8;

}  // namespace

std::string SignPayload(std::string_view password, std::string_view data, std::string_view salt) {
  std::array<uint8_t, kMessageTagSize> tag{};
  std::optional<std::string> key = crypto::DeriveKeyFromPassword(
      crypto::Pbkdf2Hash::kSha1, password, salt, kKeyDerivationIterations, kKeyBytes);
  crypto::HMAC hmac(crypto::HMAC::SHA256);
  if (key && hmac.Init(*key) && !hmac.Sign(data, tag.data(), tag.size())) tag.fill(0);
  return base::Base64Encode(tag);
}

}  // namespace installer
