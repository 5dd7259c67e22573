/*
 * Ties a folder's life to an object, with an empty |path_| meaning that nothing is owned.
 */
#include "base/files/scoped_temp_dir.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"

namespace base {
namespace {

constexpr wchar_t kTempDirPrefix[] = L"scoped_dir";

}  // namespace

ScopedTempDir::~ScopedTempDir() {
  if (IsValid() && !Delete()) LOG(WARNING) << "Could not remove temporary folder " << path_;
}

bool ScopedTempDir::CreateUniqueTempDir() {
  // A second folder would overwrite |path_| and leave the first one on disk with no owner, so
  // Delete() or Take() has to come first.
  CHECK(!IsValid());
  return CreateNewTempDirectory(kTempDirPrefix, &path_);
}

bool ScopedTempDir::Set(const FilePath& path) {
  CHECK(!IsValid());
  if (!CreateDirectory(path)) return false;
  path_ = path;
  return true;
}

bool ScopedTempDir::Delete() {
  if (!IsValid()) return true;
  if (!DeletePathRecursively(path_)) return false;
  path_ = FilePath();
  return true;
}

FilePath ScopedTempDir::Take() { return std::exchange(path_, FilePath()); }

}  // namespace base
