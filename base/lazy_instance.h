// A process-wide object made on first use, safely from any thread, with no
// static constructor to run at load time:
//
//   base::LazyInstance<Registry> g_registry;           // destroyed at exit
//   base::LazyInstance<Schema>::Leaky g_schema;        // never destroyed
//   g_registry.Get().Add(...);
//
// The first caller builds the object while later ones wait for it; after
// that, Get is one atomic read. The non-leaky kind is destroyed by the
// AtExitManager, so one must exist when it is first used.
#ifndef BASE_LAZY_INSTANCE_H_
#define BASE_LAZY_INSTANCE_H_

#include <atomic>
#include <cstdint>
#include <new>

#include "base/at_exit.h"
#include "base/threading/platform_thread.h"

namespace base {

template <typename T, bool kLeaky = false>
class LazyInstanceImpl {
 public:
  using Leaky = LazyInstanceImpl<T, true>;

  constexpr LazyInstanceImpl() = default;
  LazyInstanceImpl(const LazyInstanceImpl&) = delete;
  LazyInstanceImpl& operator=(const LazyInstanceImpl&) = delete;

  T& Get() { return *Pointer(); }
  T* Pointer() {
    uintptr_t state = state_.load(std::memory_order_acquire);
    return state > kCreating ? reinterpret_cast<T*>(state) : Create();
  }

 private:
  // The state word: kNone, kCreating, or the object's address.
  static constexpr uintptr_t kNone = 0;
  static constexpr uintptr_t kCreating = 1;

  T* Create() {
    uintptr_t state = kNone;
    if (state_.compare_exchange_strong(state, kCreating, std::memory_order_acquire)) {
      T* instance = new (storage_) T();
      state_.store(reinterpret_cast<uintptr_t>(instance), std::memory_order_release);
      if constexpr (!kLeaky) AtExitManager::RegisterCallback(&Destroy, this);
      return instance;
    }
    // Another thread is building it; construction is short.
    while ((state = state_.load(std::memory_order_acquire)) == kCreating)
      PlatformThread::YieldCurrentThread();
    return reinterpret_cast<T*>(state);
  }

  static void Destroy(void* self) {
    auto* lazy = static_cast<LazyInstanceImpl*>(self);
    reinterpret_cast<T*>(lazy->state_.exchange(kNone))->~T();
  }

  alignas(T) unsigned char storage_[sizeof(T)];
  std::atomic<uintptr_t> state_{kNone};
};

template <typename T>
using LazyInstance = LazyInstanceImpl<T, false>;

}  // namespace base

#endif  // BASE_LAZY_INSTANCE_H_
