#include "base/files/memory_mapped_file.h"

#include <windows.h>

#include <limits>

namespace base {

MemoryMappedFile::~MemoryMappedFile() { Close(); }

bool MemoryMappedFile::Initialize(const FilePath& path) {
  Close();
  file_.reset(::CreateFileW(path.value().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file_.is_valid() || !::GetFileSizeEx(file_.get(), &size) || !MapView(size.QuadPart)) {
    Close();
    return false;
  }
  return true;
}

bool MemoryMappedFile::MapView(uint64_t size) {
  // The whole file is one view, so it must fit this process's address space.
  if (size > std::numeric_limits<size_t>::max()) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  length_ = static_cast<size_t>(size);
  // A mapping of zero bytes cannot be made; an empty file needs none.
  if (size == 0) return true;
  mapping_.reset(::CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY,
                                      static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                      nullptr));
  if (!mapping_.is_valid()) return false;
  void* view = ::MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, length_);
  if (!view) return false;
  view_.reset(view);
  data_ = static_cast<uint8_t*>(view);
  return true;
}

void MemoryMappedFile::Close() {
  view_.reset();
  mapping_.reset();
  file_.reset();
  data_ = nullptr;
  length_ = 0;
}

}  // namespace base
