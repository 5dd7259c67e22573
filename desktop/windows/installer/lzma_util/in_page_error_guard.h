// Turns a failing page-in of the decoder's mapped output buffer (a full disk,
// a failing volume under the temporary file) into a recorded status instead
// of a crash. While the guard lives, an EXCEPTION_IN_PAGE_ERROR (or the
// access violation that stands for it where mappings are sparse files) raised
// on the constructing thread at an address inside the allocator's current
// view is absorbed: the view is swapped for zeroed memory so that the decoder runs to
// its end on worthless data, and status() tells the caller to fail. Every
// other exception, and every other thread, passes on untouched.
//
// A structured exception block would be the natural form, but the compiler
// has none; a vectored handler that consults the thread's active guard does
// the same without unwinding through the decoder.
#ifndef DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_IN_PAGE_ERROR_GUARD_H_
#define DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_IN_PAGE_ERROR_GUARD_H_

#include <windows.h>

#include "base/win/scoped_handle.h"

namespace installer {

class MappedTempFileAllocator;

class InPageErrorGuard {
 public:
  explicit InPageErrorGuard(MappedTempFileAllocator* allocator);
  InPageErrorGuard(const InPageErrorGuard&) = delete;
  InPageErrorGuard& operator=(const InPageErrorGuard&) = delete;
  ~InPageErrorGuard();

  // The NTSTATUS carried by the first absorbed fault; 0 while none happened.
  LONG status() const { return status_; }

 private:
  static LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers);

  MappedTempFileAllocator* const allocator_;
  // The guard that was active on this thread before this one.
  InPageErrorGuard* const outer_;
  LONG status_ = 0;
  base::win::ScopedVectoredExceptionHandler handler_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_IN_PAGE_ERROR_GUARD_H_
