#include "base/json/json_writer.h"

#include <windows.h>

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace base {

namespace {

// Windows' own strict decoder, so that the rule for valid UTF-8 is the one the
// rest of the system reads text with.
bool IsStringUTF8(const std::string& text) {
  if (text.empty()) return true;
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) != 0;
}

// nlohmann's writer cannot fail without throwing, which this build cannot do,
// so everything JSON cannot hold is refused here, before it is handed over.
std::optional<nlohmann::json> ToJson(const Value& value) {
  switch (value.type()) {
    case Value::Type::NONE:
      return nlohmann::json(nullptr);
    case Value::Type::BOOLEAN:
      return nlohmann::json(value.GetBool());
    case Value::Type::INTEGER:
      return nlohmann::json(value.GetInt());
    case Value::Type::DOUBLE:
      if (!std::isfinite(value.GetDouble())) return std::nullopt;
      return nlohmann::json(value.GetDouble());
    case Value::Type::STRING:
      if (!IsStringUTF8(value.GetString())) return std::nullopt;
      return nlohmann::json(value.GetString());
    case Value::Type::BINARY:
      return std::nullopt;
    case Value::Type::DICTIONARY: {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, member] : value.GetDict()) {
        std::optional<nlohmann::json> json = ToJson(member);
        if (!json || !IsStringUTF8(key)) return std::nullopt;
        object.emplace(key, std::move(*json));
      }
      return object;
    }
    case Value::Type::LIST: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& element : value.GetList()) {
        std::optional<nlohmann::json> json = ToJson(element);
        if (!json) return std::nullopt;
        array.push_back(std::move(*json));
      }
      return array;
    }
  }
  return std::nullopt;
}

}  // namespace

bool JSONWriter::Write(const Value& value, std::string* json) {
  json->clear();
  std::optional<nlohmann::json> tree = ToJson(value);
  if (!tree) return false;
  // Keys are already in ascending order: nlohmann's objects are ordered maps.
  *json = tree->dump();
  return true;
}

}  // namespace base
