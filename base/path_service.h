// Looks up well-known folders and files by key (base_paths.h and the keys a
// product registers). An override set for a key wins over every provider.
// Any thread: the tables are guarded by a lock.
#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/files/file_path.h"

namespace base {

class PathService {
 public:
  // Answers for keys in [key_start, key_end): true with |*result| set, or
  // false when the path cannot be had.
  using ProviderFunc = bool (*)(int key, FilePath* result);

  PathService() = delete;

  // True with an absolute path in |*result|; false (and |*result| untouched)
  // when no override or provider has one.
  static bool Get(int key, FilePath* result);
  // Makes |key| answer |path|, which must be absolute; it need not exist yet.
  static bool Override(int key, const FilePath& path);
  // Lets |key| fall back to its provider again.
  static void RemoveOverride(int key);
  // Providers registered later are asked before earlier ones; the base
  // provider answers last.
  static void RegisterProvider(ProviderFunc provider, int key_start, int key_end);
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
