// Crash keys: named values that describe the process, which a crash report
// carries. Any code sets them here; whoever reports crashes supplies where
// they are kept, through SetCrashKeyReportingFunctions. A key's value may be
// longer than what one stored value holds: it is then stored as numbered
// chunks "name-1", "name-2", ... of at most the chunk length each. Keys and
// functions are set up once, at start-up; values may be set from any thread
// (the storage functions must allow that).
#ifndef BASE_DEBUG_CRASH_LOGGING_H_
#define BASE_DEBUG_CRASH_LOGGING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base::debug {

struct CrashKey {
  const char* key_name;
  // The longest value the key reports, in bytes of UTF-8.
  size_t max_length;
};

using SetCrashKeyValueFunction = void (*)(std::string_view key, std::string_view value);
using ClearCrashKeyValueFunction = void (*)(std::string_view key);

// Where values go from now on. Until it is called, values are dropped.
void SetCrashKeyReportingFunctions(SetCrashKeyValueFunction set_key_function,
                                   ClearCrashKeyValueFunction clear_key_function);

// Replaces the known keys with |count| keys of |keys|, copied. Returns the
// number of stored values that they may take, counting every chunk.
// |chunk_max_length| must not be 0.
size_t InitCrashKeys(const CrashKey* keys, size_t count, size_t chunk_max_length);

// Sets |key| to |value|. A long key's value is cut to the key's longest
// value (never inside a UTF-8 sequence) and spread over its chunks, and the
// chunks it does not fill are cleared; a short key's goes as it is, for the
// storage to cut. Unknown keys are ignored.
void SetCrashKeyValue(std::string_view key, std::string_view value);
void ClearCrashKey(std::string_view key);

// "name-n", the n-th chunk (from 1) of a long key.
std::string CrashKeyChunkName(std::string_view key, size_t chunk);

}  // namespace base::debug

#endif  // BASE_DEBUG_CRASH_LOGGING_H_
