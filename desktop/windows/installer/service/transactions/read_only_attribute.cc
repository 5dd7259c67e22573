/*
 * Reads the attributes first, so that only a read-only file is changed; attributes that cannot be
 * read, as for a missing file, count as failure.
 */
#include "desktop/windows/installer/service/transactions/read_only_attribute.h"

#include <windows.h>

#include "base/files/file_util.h"

namespace installer {

bool ClearReadOnlyAttribute(const base::FilePath& path) {
  DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return !(attributes & FILE_ATTRIBUTE_READONLY) ||
         base::RemoveFileAttributes(path, FILE_ATTRIBUTE_READONLY);
}

}  // namespace installer
