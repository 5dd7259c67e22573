// A file mapped read-only into memory, for reading packages and executables
// without copying them. Owns the file, the mapping and the view. One thread at
// a time.
#ifndef BASE_FILES_MEMORY_MAPPED_FILE_H_
#define BASE_FILES_MEMORY_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace base {

class MemoryMappedFile {
 public:
  MemoryMappedFile() = default;
  MemoryMappedFile(const MemoryMappedFile&) = delete;
  MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;
  ~MemoryMappedFile();

  // Maps an existing file for reading; others may still read it meanwhile.
  // An empty file maps as an empty span.
  bool Initialize(const FilePath& path);
  void Close();

  bool IsValid() const { return file_.is_valid(); }
  const uint8_t* data() const { return data_; }
  size_t length() const { return length_; }
  std::span<const uint8_t> bytes() const { return {data_, length_}; }

 private:
  bool MapView(uint64_t size);

  win::ScopedFileHandle file_;
  win::ScopedHandle mapping_;
  win::ScopedMappedView view_;
  uint8_t* data_ = nullptr;
  size_t length_ = 0;
};

}  // namespace base

#endif  // BASE_FILES_MEMORY_MAPPED_FILE_H_
