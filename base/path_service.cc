/*
 * Answers a path key from the overrides first and then from the registered providers, newest
 * first. The public calls share one process-wide table behind a single mutex, which is held for
 * table access but not while a provider runs. Relative paths are refused both when an override is
 * set and when a provider answers.
 */
#include "base/path_service.h"

#include <map>
#include <mutex>
#include <vector>

#include "base/base_paths.h"
#include "base/base_paths_win.h"
#include "base/logging.h"

namespace base {
namespace {

struct Provider {
  PathService::ProviderFunc func;
  int key_start;
  int key_end;
};

struct PathData {
  std::mutex lock;
  std::map<int, FilePath> overrides;
  // Newest first, so that a product can answer a key before the base does.
  std::vector<Provider> providers{{&PathProviderWin, PATH_START, PATH_END}};
};

PathData& GetPathData() {
  static PathData* data = new PathData;  // Never destroyed: used until exit.
  return *data;
}

}  // namespace

bool PathService::Get(int key, FilePath* result) {
  PathData& data = GetPathData();
  std::vector<Provider> providers;
  {
    std::lock_guard<std::mutex> guard(data.lock);
    auto found = data.overrides.find(key);
    if (found != data.overrides.end()) {
      *result = found->second;
      return true;
    }
    // Copied so that a provider registered during the walk cannot invalidate it. The mutex is not
    // recursive, so holding it would deadlock a provider that calls back.
    providers = data.providers;
  }
  // Providers run unlocked: one may ask PathService for another key.
  for (const Provider& provider : providers) {
    if (key < provider.key_start || key >= provider.key_end) continue;
    FilePath path;
    // A provider that declines passes the key to older ones, whereas a relative answer ends the
    // lookup.
    if (!provider.func(key, &path)) continue;
    if (!path.IsAbsolute()) {
      LOG(ERROR) << "Path provider gave a relative path for key " << key << ".";
      return false;
    }
    *result = path;
    return true;
  }
  return false;
}

bool PathService::Override(int key, const FilePath& path) {
  if (!path.IsAbsolute()) {
    LOG(ERROR) << "Refused relative override " << path << " for key " << key << ".";
    return false;
  }
  PathData& data = GetPathData();
  std::lock_guard<std::mutex> guard(data.lock);
  // Stored without trailing separators: "D:\Elsewhere\" is answered as "D:\Elsewhere".
  data.overrides[key] = path.StripTrailingSeparators();
  return true;
}

void PathService::RemoveOverride(int key) {
  PathData& data = GetPathData();
  std::lock_guard<std::mutex> guard(data.lock);
  data.overrides.erase(key);
}

void PathService::RegisterProvider(ProviderFunc provider, int key_start, int key_end) {
  // The range is half-open, so equal bounds would cover no key.
  CHECK(provider && key_start < key_end);
  PathData& data = GetPathData();
  std::lock_guard<std::mutex> guard(data.lock);
  data.providers.insert(data.providers.begin(), {provider, key_start, key_end});
}

}  // namespace base
