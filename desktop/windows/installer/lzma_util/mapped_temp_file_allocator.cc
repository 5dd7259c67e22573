#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"

#include <algorithm>
#include <memory>

#include "7zAlloc.h"
#include "base/files/file_util.h"
#include "base/logging.h"

namespace installer {
namespace {

// The buffer file is written out in pieces of this size.
constexpr size_t kFillChunkSize = 1 << 20;

// Gives the empty |file| a length of |size| by writing zeros, so that every
// page of the mapping already has its place on the disk and in the file
// cache. A mapping of a file that is only lengthened is a hole the decoder
// fills one page fault at a time, and a page fault in a hole costs far more
// than a page of a sequential write: for a package's block, more than the
// decoding itself. Disk space the block needs is also taken here, up front,
// where its lack is an ordinary failed write instead of a fault in the view.
bool FillWithZeros(HANDLE file, size_t size) {
  const std::unique_ptr<char[]> zeros(new char[std::min(size, kFillChunkSize)]());
  for (size_t filled = 0; filled < size;) {
    const DWORD chunk = static_cast<DWORD>(std::min(size - filled, kFillChunkSize));
    DWORD written = 0;
    if (!::WriteFile(file, zeros.get(), chunk, &written, nullptr) || written != chunk) return false;
    filled += chunk;
  }
  return true;
}

}  // namespace

MappedTempFileAllocator::MappedTempFileAllocator(const base::FilePath& folder)
    : interface_{{&SzAlloc, &SzFree}, this} {
  if (!base::CreateTemporaryFileInDir(folder, &temp_path_)) return;
  // Delete-on-close: the file goes with the handle, also when the process
  // ends without tidying up.
  temp_file_.reset(::CreateFileW(temp_path_.value().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!temp_file_.is_valid()) {
    base::DeleteFile(temp_path_);
    return;
  }
  interface_.alloc = {&AllocateMapped, &ReleaseMapped};
}

MappedTempFileAllocator::~MappedTempFileAllocator() { ReleaseView(); }

bool MappedTempFileAllocator::ViewContains(const void* address) const {
  auto* byte = static_cast<const char*>(address);
  auto* start = static_cast<const char*>(view_);
  return view_ && byte >= start && byte < start + view_size_;
}

bool MappedTempFileAllocator::ReplaceViewWithZeroedMemory() {
  if (!view_ || view_replaced_) return false;
  if (!::UnmapViewOfFile(view_)) return false;
  // Another thread could take the freed range before it is committed again;
  // the caller then lets the fault pass on.
  if (!::VirtualAlloc(view_, view_size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
    view_ = nullptr;
    view_size_ = 0;
    return false;
  }
  view_replaced_ = true;
  return true;
}

void* MappedTempFileAllocator::AllocateMapped(ISzAllocPtr p, size_t size) {
  return reinterpret_cast<const Interface*>(p)->owner->Allocate(size);
}

void MappedTempFileAllocator::ReleaseMapped(ISzAllocPtr p, void* address) {
  reinterpret_cast<const Interface*>(p)->owner->Release(address);
}

void* MappedTempFileAllocator::Allocate(size_t size) {
  if (size == 0) return nullptr;
  // The decoder frees its buffer before asking for another; should it ever
  // hold two, the second comes from the heap.
  if (view_) return SzAlloc(nullptr, size);
  LARGE_INTEGER start = {};
  if (::SetFilePointerEx(temp_file_.get(), start, nullptr, FILE_BEGIN) &&
      ::SetEndOfFile(temp_file_.get()) && FillWithZeros(temp_file_.get(), size)) {
    mapping_.reset(::CreateFileMappingW(temp_file_.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
    if (mapping_.is_valid()) {
      view_ = ::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0);
      if (view_) {
        view_size_ = size;
        return view_;
      }
    }
  }
  VPLOG(1) << "Using the heap for the unpack buffer, which cannot be mapped";
  mapping_.reset();
  return SzAlloc(nullptr, size);
}

void MappedTempFileAllocator::Release(void* address) {
  if (!address) return;
  if (address == view_) {
    ReleaseView();
  } else {
    SzFree(nullptr, address);
  }
}

void MappedTempFileAllocator::ReleaseView() {
  if (view_) {
    if (view_replaced_) {
      ::VirtualFree(view_, 0, MEM_RELEASE);
    } else {
      ::UnmapViewOfFile(view_);
    }
  }
  view_ = nullptr;
  view_size_ = 0;
  view_replaced_ = false;
  mapping_.reset();
}

}  // namespace installer
