#include "base/json/json_reader.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace base {

namespace {

// nlohmann's id for a number that does not fit a double.
constexpr int kNumberOverflowId = 406;

// Builds the Value tree from nlohmann's event stream. The parser itself is
// iterative and so is this builder, which keeps the open containers on a
// stack of its own: a deeply nested text cannot overflow the thread's stack.
//
// Only the innermost open container is ever changed, so the pointers to the
// outer ones stay valid while it grows.
class ValueBuilder {
 public:
  using Json = nlohmann::json;

  // The parsed value, once the whole text was accepted.
  std::optional<Value> TakeResult() { return std::move(root_); }
  int error_code() const { return error_code_; }
  const std::string& error_message() const { return error_message_; }

  // nlohmann's SAX interface.
  bool null() { return Add(Value()); }
  bool boolean(bool value) { return Add(Value(value)); }
  bool number_integer(Json::number_integer_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
      return Add(Value(static_cast<double>(value)));
    return Add(Value(static_cast<int>(value)));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max()))
      return Add(Value(static_cast<double>(value)));
    return Add(Value(static_cast<int>(value)));
  }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return Add(Value(value));
  }
  bool string(Json::string_t& value) { return Add(Value(std::move(value))); }
  bool binary(Json::binary_t& /*value*/) {
    // JSON text has no binary values; only the binary formats produce this.
    return Fail(JSONReader::JSON_SYNTAX_ERROR, "Binary data in JSON text");
  }
  bool start_object(std::size_t /*elements*/) { return Open(Value(Value::Type::DICTIONARY)); }
  bool key(Json::string_t& key) {
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t /*elements*/) { return Open(Value(Value::Type::LIST)); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (root_complete_)
      return Fail(JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT,
                  "Unexpected data after root element");
    int code = error.id == kNumberOverflowId ? JSONReader::JSON_NUMBER_OUT_OF_RANGE
                                             : JSONReader::JSON_SYNTAX_ERROR;
    return Fail(code, WithoutExceptionTag(error.what()));
  }

 private:
  // "[json.exception.parse_error.101] parse error at ..." without its tag.
  static std::string WithoutExceptionTag(std::string_view what) {
    size_t end = what.find("] ");
    if (!what.empty() && what.front() == '[' && end != std::string_view::npos)
      what.remove_prefix(end + 2);
    return std::string(what);
  }

  bool Fail(int code, std::string message) {
    error_code_ = code;
    error_message_ = std::move(message);
    root_.reset();
    return false;
  }

  // Puts |value| where the text is: the root, the end of the open list, or
  // the last key of the open dictionary. Returns where it now lives.
  Value* Place(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &*root_;
    }
    Value* container = open_.back();
    if (ListValue* list = container->GetIfList()) {
      list->Append(std::move(value));
      return &(*list)[list->size() - 1];
    }
    DictionaryValue& dict = container->GetDict();
    dict.SetWithoutPathExpansion(key_, std::move(value));
    return dict.Find(key_);
  }

  bool Add(Value value) {
    Place(std::move(value));
    root_complete_ = open_.empty();
    return true;
  }

  bool Open(Value container) {
    if (open_.size() >= static_cast<size_t>(JSONReader::kStackMaxDepth)) {
      return Fail(JSONReader::JSON_TOO_MUCH_NESTING,
                  "Nesting deeper than " + std::to_string(JSONReader::kStackMaxDepth) + " levels");
    }
    open_.push_back(Place(std::move(container)));
    return true;
  }

  bool Close() {
    open_.pop_back();
    root_complete_ = open_.empty();
    return true;
  }

  std::optional<Value> root_;
  std::vector<Value*> open_;
  std::string key_;
  bool root_complete_ = false;
  int error_code_ = JSONReader::JSON_NO_ERROR;
  std::string error_message_;
};

}  // namespace

std::optional<Value> JSONReader::Read(std::string_view json) {
  return ReadAndReturnError(json, nullptr, nullptr);
}

std::optional<Value> JSONReader::ReadAndReturnError(std::string_view json, int* error_code,
                                                    std::string* error_message) {
  ValueBuilder builder;
  bool accepted = nlohmann::json::sax_parse(json.begin(), json.end(), &builder,
                                            nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  if (error_code) *error_code = accepted ? JSON_NO_ERROR : builder.error_code();
  if (error_message) *error_message = accepted ? std::string() : builder.error_message();
  if (!accepted) return std::nullopt;
  return builder.TakeResult();
}

}  // namespace base
