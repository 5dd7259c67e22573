// Reads a whole JSON file into a base::Value on the calling thread, telling a
// file that cannot be read apart from text that is not JSON: the preference
// store treats the two very differently.
#ifndef BASE_JSON_JSON_FILE_VALUE_DESERIALIZER_H_
#define BASE_JSON_JSON_FILE_VALUE_DESERIALIZER_H_

#include <optional>
#include <string>

#include "base/files/file_path.h"
#include "base/values.h"

namespace base {

class JSONFileValueDeserializer {
 public:
  // Errors of the file itself. Text that is not JSON gives one of the
  // JSONReader::JsonParseError codes instead.
  enum FileError {
    JSON_ACCESS_DENIED = 1000,
    JSON_CANNOT_READ_FILE = 1001,
    JSON_FILE_LOCKED = 1002,
    JSON_NO_SUCH_FILE = 1003,
    // Far larger than any document read this way: damaged, like text that
    // is not JSON, and never read whole.
    JSON_FILE_TOO_LARGE = 1004,
  };

  explicit JSONFileValueDeserializer(const FilePath& json_file_path);

  // The file's value, or none with the reason in |error_code| and
  // |error_message| (either may be null).
  std::optional<Value> Deserialize(int* error_code, std::string* error_message) const;

 private:
  // Returns 0, or a FileError.
  int ReadFileToString(std::string* contents) const;

  FilePath json_file_path_;
};

}  // namespace base

#endif  // BASE_JSON_JSON_FILE_VALUE_DESERIALIZER_H_
