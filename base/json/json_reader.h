// Parses JSON text (RFC 8259, nothing more: no comments, no trailing commas)
// into a base::Value. Safe on hostile input: nesting deeper than
// kStackMaxDepth, invalid UTF-8, numbers out of range and bytes after the
// value are refused with an error, never a crash. Callable on any thread.
//
// Numbers that are integers within the range of int become INTEGER values;
// every other number becomes a DOUBLE.
#ifndef BASE_JSON_JSON_READER_H_
#define BASE_JSON_JSON_READER_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/values.h"

namespace base {

class JSONReader {
 public:
  // Objects and arrays nested deeper than this are refused.
  static constexpr int kStackMaxDepth = 100;

  enum JsonParseError {
    JSON_NO_ERROR = 0,
    JSON_SYNTAX_ERROR = 1,
    JSON_TOO_MUCH_NESTING = 2,
    JSON_UNEXPECTED_DATA_AFTER_ROOT = 3,
    JSON_NUMBER_OUT_OF_RANGE = 4,
  };

  static std::optional<Value> Read(std::string_view json);

  // As Read; on failure |error_code| (a JsonParseError) and |error_message|,
  // either of which may be null, say why.
  static std::optional<Value> ReadAndReturnError(std::string_view json, int* error_code,
                                                 std::string* error_message);
};

}  // namespace base

#endif  // BASE_JSON_JSON_READER_H_
