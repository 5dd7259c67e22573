#include "desktop/windows/installer/lzma_util/in_page_error_guard.h"

#include "base/logging.h"
#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"

namespace installer {
namespace {

// The parameters of an EXCEPTION_IN_PAGE_ERROR record.
constexpr DWORD kFaultAddressParameter = 1;
constexpr DWORD kStatusParameter = 2;
constexpr DWORD kInPageParameterCount = 3;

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
  if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR ||
      record->NumberParameters < kInPageParameterCount)
    return EXCEPTION_CONTINUE_SEARCH;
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
  if (guard->status_ == 0)
    guard->status_ = static_cast<LONG>(record->ExceptionInformation[kStatusParameter]);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace installer
