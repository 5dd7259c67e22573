// The allocator that the 7z decoder gets for its output buffer, which holds a
// whole decoded solid block. A browser package's block is far too large for
// the heap of a 32-bit process, so the buffer is a view of a temporary file in
// the target folder; the file is deleted when the allocator goes away. Where
// the file or its mapping cannot be made, the heap serves instead. Used by one
// thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_MAPPED_TEMP_FILE_ALLOCATOR_H_
#define DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_MAPPED_TEMP_FILE_ALLOCATOR_H_

#include <windows.h>

#include <cstddef>

#include "7zTypes.h"
#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace installer {

class MappedTempFileAllocator {
 public:
  explicit MappedTempFileAllocator(const base::FilePath& folder);
  MappedTempFileAllocator(const MappedTempFileAllocator&) = delete;
  MappedTempFileAllocator& operator=(const MappedTempFileAllocator&) = delete;
  ~MappedTempFileAllocator();

  ISzAllocPtr get() const { return &interface_.alloc; }
  // False when the allocator fell back on the heap for good.
  bool has_temp_file() const { return temp_file_.is_valid(); }

  // Whether |address| lies in the current view.
  bool ViewContains(const void* address) const;
  // Replaces the current view, in place, by zeroed memory of the same size,
  // so that code that faulted on the view can run on and finish. Called from
  // an exception handler on the decoding thread; the data are lost, and the
  // caller must fail the unpack. False when the range could not be taken back.
  bool ReplaceViewWithZeroedMemory();

 private:
  struct Interface {
    ISzAlloc alloc;
    MappedTempFileAllocator* owner;
  };

  static void* AllocateMapped(ISzAllocPtr p, size_t size);
  static void ReleaseMapped(ISzAllocPtr p, void* address);
  void* Allocate(size_t size);
  void Release(void* address);
  void ReleaseView();

  base::FilePath temp_path_;
  base::win::ScopedFileHandle temp_file_;
  base::win::ScopedHandle mapping_;
  void* view_ = nullptr;
  size_t view_size_ = 0;
  // Set once ReplaceViewWithZeroedMemory() put private memory where the view
  // was: that range is then released with VirtualFree.
  bool view_replaced_ = false;
  Interface interface_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_MAPPED_TEMP_FILE_ALLOCATOR_H_
