#include "base/threading/thread_local_storage.h"

#include <windows.h>

#include "base/logging.h"

namespace base {

ThreadLocalStorage::Slot::Slot() : index_(::TlsAlloc()) {
  PCHECK(index_ != TLS_OUT_OF_INDEXES) << "TlsAlloc failed";
}

ThreadLocalStorage::Slot::~Slot() { ::TlsFree(index_); }

void* ThreadLocalStorage::Slot::Get() const { return ::TlsGetValue(index_); }

void ThreadLocalStorage::Slot::Set(void* value) { CHECK(::TlsSetValue(index_, value)); }

}  // namespace base
