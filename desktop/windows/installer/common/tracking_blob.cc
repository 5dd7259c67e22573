#include "desktop/windows/installer/common/tracking_blob.h"

#include <optional>

#include "base/base64.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "crypto/sha2.h"

namespace installer {

namespace {

constexpr char kDigestSeparator = ',';
// Readers of the text take it in blocks of 8 characters.
constexpr size_t kTextBlockLength = 8;
constexpr char kTextPadding = ' ';

}  // namespace

bool TrackingBlob::Parse(std::string_view text) {
  if (text.size() > kMaxTextLength) {
    LOG(WARNING) << "Tracking data of " << text.size() << " characters ignored: more than the "
                 << kMaxTextLength << " allowed";
    return false;
  }
  std::string decoded;
  if (!base::Base64Decode(base::TrimTrailingWhitespaceASCII(text), &decoded) || decoded.empty())
    return false;
  const size_t first_brace = decoded.find('{');
  const size_t last_brace = decoded.rfind('}');
  if (first_brace == std::string::npos || last_brace == std::string::npos ||
      last_brace < first_brace)
    return false;
  std::optional<base::Value> value = base::JSONReader::Read(
      std::string_view(decoded).substr(first_brace, last_brace - first_brace + 1));
  if (!value || !value->is_dict()) return false;
  server_data_ = std::move(value->GetDict());
  return true;
}

std::string TrackingBlob::Serialize() const {
  base::DictionaryValue merged = server_data_.Clone();
  merged.MergeDictionary(local_data_);
  if (merged.empty()) return std::string();
  std::string json;
  if (!base::JSONWriter::Write(base::Value(std::move(merged)), &json)) return std::string();

  const std::string digest = crypto::SHA256HashString(json);
  std::string text = base::Base64Encode(base::HexEncodeLower(digest.data(), digest.size()) +
                                        kDigestSeparator + json);
  const size_t remainder = text.size() % kTextBlockLength;
  if (remainder != 0) text.append(kTextBlockLength - remainder, kTextPadding);
  return text;
}

void TrackingBlob::SetString(std::string_view path, std::string_view value) {
  local_data_.SetString(path, value);
}

bool TrackingBlob::GetString(std::string_view path, std::string* value) const {
  const base::Value* found = local_data_.FindPath(path);
  if (!found) found = server_data_.FindPath(path);
  if (!found || !found->is_string()) return false;
  *value = found->GetString();
  return true;
}

}  // namespace installer
