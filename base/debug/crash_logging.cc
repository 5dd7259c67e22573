#include "base/debug/crash_logging.h"

#include <map>

#include "base/synchronization/lock.h"

namespace base::debug {
namespace {

struct CrashKeyRegistry {
  base::Lock lock;
  // Guarded by |lock|.
  SetCrashKeyValueFunction set_key = nullptr;
  ClearCrashKeyValueFunction clear_key = nullptr;
  std::map<std::string, size_t, std::less<>> max_lengths;
  size_t chunk_length = 0;
};

// Never destroyed: keys may still be set during exit.
CrashKeyRegistry& Registry() {
  static CrashKeyRegistry* const registry = new CrashKeyRegistry();
  return *registry;
}

size_t ChunkCount(size_t max_length, size_t chunk_length) {
  return (max_length + chunk_length - 1) / chunk_length;
}

// The length of the longest prefix of |text| within |limit| bytes that does
// not end inside a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

void SetCrashKeyReportingFunctions(SetCrashKeyValueFunction set_key_function,
                                   ClearCrashKeyValueFunction clear_key_function) {
  CrashKeyRegistry& registry = Registry();
  base::AutoLock lock(registry.lock);
  registry.set_key = set_key_function;
  registry.clear_key = clear_key_function;
}

size_t InitCrashKeys(const CrashKey* keys, size_t count, size_t chunk_max_length) {
  CrashKeyRegistry& registry = Registry();
  base::AutoLock lock(registry.lock);
  registry.max_lengths.clear();
  registry.chunk_length = chunk_max_length;
  size_t values = 0;
  for (size_t i = 0; i < count; ++i) {
    registry.max_lengths[keys[i].key_name] = keys[i].max_length;
    values += keys[i].max_length > chunk_max_length
                  ? ChunkCount(keys[i].max_length, chunk_max_length)
                  : 1;
  }
  return values;
}

void SetCrashKeyValue(std::string_view key, std::string_view value) {
  CrashKeyRegistry& registry = Registry();
  base::AutoLock lock(registry.lock);
  auto found = registry.max_lengths.find(key);
  if (found == registry.max_lengths.end() || !registry.set_key) return;
  const size_t max_length = found->second;
  const size_t chunk_length = registry.chunk_length;
  if (max_length <= chunk_length) {
    registry.set_key(key, value);
    return;
  }
  value = value.substr(0, Utf8PrefixLength(value, max_length));
  for (size_t chunk = 1; chunk <= ChunkCount(max_length, chunk_length); ++chunk) {
    std::string chunk_name = CrashKeyChunkName(key, chunk);
    if (value.empty()) {
      if (registry.clear_key) registry.clear_key(chunk_name);
      continue;
    }
    size_t length = Utf8PrefixLength(value, chunk_length);
    registry.set_key(chunk_name, value.substr(0, length));
    value.remove_prefix(length);
  }
}

void ClearCrashKey(std::string_view key) {
  CrashKeyRegistry& registry = Registry();
  base::AutoLock lock(registry.lock);
  auto found = registry.max_lengths.find(key);
  if (found == registry.max_lengths.end() || !registry.clear_key) return;
  if (found->second <= registry.chunk_length) {
    registry.clear_key(key);
    return;
  }
  for (size_t chunk = 1; chunk <= ChunkCount(found->second, registry.chunk_length); ++chunk)
    registry.clear_key(CrashKeyChunkName(key, chunk));
}

std::string CrashKeyChunkName(std::string_view key, size_t chunk) {
  return std::string(key) + "-" + std::to_string(chunk);
}

}  // namespace base::debug
