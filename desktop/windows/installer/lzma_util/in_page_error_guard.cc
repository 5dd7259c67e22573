#include "desktop/windows/installer/lzma_util/in_page_error_guard.h"

#include "base/logging.h"
#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"

namespace installer {
namespace {

// The parameters of an EXCEPTION_IN_PAGE_ERROR record; an access violation
// carries the first two.
constexpr DWORD kFaultAddressParameter = 1;
constexpr DWORD kStatusParameter = 2;
constexpr DWORD kInPageParameterCount = 3;
constexpr DWORD kAccessViolationParameterCount = 2;

// The status a fault on the view carries, or 0 for a fault of another kind.
// Where the system backs a mapping with a sparse file (Wine on Linux), a page
// that finds no room on a full disk faults as an access violation instead:
// the view itself is committed and writable, so inside it that can only be
// the failing page-in.
LONG PageInFailureStatus(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR &&
      record.NumberParameters >= kInPageParameterCount)
    return static_cast<LONG>(record.ExceptionInformation[kStatusParameter]);
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
      record.NumberParameters >= kAccessViolationParameterCount)
    return static_cast<LONG>(EXCEPTION_IN_PAGE_ERROR);
  return 0;
}

// A plain TLS slot rather than thread_local: the handler runs in the middle
// of a fault, where a lazily allocated thread variable could call the heap.
DWORD ActiveGuardSlot() {
  static const DWORD slot = ::TlsAlloc();
  return slot;
}

}  // namespace

InPageErrorGuard::InPageErrorGuard(MappedTempFileAllocator* allocator)
    : allocator_(allocator),
      outer_(static_cast<InPageErrorGuard*>(::TlsGetValue(ActiveGuardSlot()))) {
  CHECK(ActiveGuardSlot() != TLS_OUT_OF_INDEXES);
  ::TlsSetValue(ActiveGuardSlot(), this);
  handler_.reset(::AddVectoredExceptionHandler(TRUE, &InPageErrorGuard::OnException));
  if (!handler_.is_valid()) LOG(ERROR) << "Cannot guard the unpack buffer against page faults";
}

InPageErrorGuard::~InPageErrorGuard() {
  handler_.reset();
  ::TlsSetValue(ActiveGuardSlot(), outer_);
}

// static
LONG CALLBACK InPageErrorGuard::OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  const LONG status = PageInFailureStatus(*record);
  if (status == 0) return EXCEPTION_CONTINUE_SEARCH;
  // The faulting code resumes below; it must find its last error as it was.
  DWORD last_error = ::GetLastError();
  auto* guard = static_cast<InPageErrorGuard*>(::TlsGetValue(ActiveGuardSlot()));
  ::SetLastError(last_error);
  if (!guard) return EXCEPTION_CONTINUE_SEARCH;
  const void* address =
      reinterpret_cast<const void*>(record->ExceptionInformation[kFaultAddressParameter]);
  if (!guard->allocator_->ViewContains(address) ||
      !guard->allocator_->ReplaceViewWithZeroedMemory())
    return EXCEPTION_CONTINUE_SEARCH;
  if (guard->status_ == 0) guard->status_ = status;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace installer
