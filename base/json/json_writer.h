// Writes a base::Value as JSON text, dictionary keys in ascending order.
// Callable on any thread.
#ifndef BASE_JSON_JSON_WRITER_H_
#define BASE_JSON_JSON_WRITER_H_

#include <string>

#include "base/values.h"

namespace base {

class JSONWriter {
 public:
  // Compact text without blanks. Returns false, leaving |json| empty, for a
  // value that JSON cannot hold: binary data, a double that is not finite,
  // text that is not UTF-8.
  static bool Write(const Value& value, std::string* json);
};

}  // namespace base

#endif  // BASE_JSON_JSON_WRITER_H_
