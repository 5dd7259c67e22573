#include "base/base64.h"

#include <openssl/base64.h>

namespace base {

std::string Base64Encode(std::span<const uint8_t> input) {
  size_t encoded_length = 0;
  // The length includes the terminator that EVP_EncodeBlock writes.
  if (!EVP_EncodedLength(&encoded_length, input.size())) return std::string();
  std::string output(encoded_length, '\0');
  size_t written =
      EVP_EncodeBlock(reinterpret_cast<uint8_t*>(output.data()), input.data(), input.size());
  output.resize(written);
  return output;
}

std::string Base64Encode(std::string_view input) {
  return Base64Encode(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
}

bool Base64Decode(std::string_view input, std::string* output) {
  output->clear();
  size_t max_length = 0;
  if (!EVP_DecodedLength(&max_length, input.size())) return false;
  std::string decoded(max_length, '\0');
  size_t decoded_length = 0;
  if (!EVP_DecodeBase64(reinterpret_cast<uint8_t*>(decoded.data()), &decoded_length, max_length,
                        reinterpret_cast<const uint8_t*>(input.data()), input.size())) {
    return false;
  }
  decoded.resize(decoded_length);
  *output = std::move(decoded);
  return true;
}

}  // namespace base
