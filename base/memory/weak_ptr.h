// Pointers that turn null when their object goes away, for tasks and
// callbacks that may outlive what they call back into:
//
//   class Downloader {
//     ...
//     base::WeakPtrFactory<Downloader> weak_factory_{this};  // last member
//   };
//   runner->PostDelayedTask([self = weak_factory_.GetWeakPtr()] {
//     if (self) self->Retry();
//   }, kRetryDelay);
//
// The factory is the owner's last member, so the pointers are invalidated
// before any other member is destroyed. A WeakPtr may be copied, moved and
// destroyed on any thread, but tested and dereferenced only on the owner's
// sequence: only there is "still valid" still true when the next line runs.
#ifndef BASE_MEMORY_WEAK_PTR_H_
#define BASE_MEMORY_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/logging.h"

namespace base {

namespace internal {

// Shared by a factory and the pointers it handed out; outlives both.
class WeakReferenceFlag {
 public:
  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> valid_{true};
};

}  // namespace internal

template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT: implicit, like a raw pointer.
  // A pointer to a derived class converts to one to its base.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& other)  // NOLINT: implicit, like a raw pointer.
      : flag_(other.flag_), ptr_(other.ptr_) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(WeakPtr<U>&& other)  // NOLINT: implicit, like a raw pointer.
      : flag_(std::move(other.flag_)), ptr_(std::exchange(other.ptr_, nullptr)) {}

  T* get() const { return flag_ && flag_->IsValid() ? ptr_ : nullptr; }
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_.reset();
    ptr_ = nullptr;
  }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;

  WeakPtr(std::shared_ptr<const internal::WeakReferenceFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  T* Checked() const {
    T* ptr = get();
    CHECK(ptr) << "dereferenced a WeakPtr whose object is gone";
    return ptr;
  }

  std::shared_ptr<const internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() { flag_->Invalidate(); }

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(flag_, ptr_); }

  // Nulls every pointer handed out so far; later ones are valid again.
  void InvalidateWeakPtrs() {
    flag_->Invalidate();
    flag_ = std::make_shared<internal::WeakReferenceFlag>();
  }

 private:
  T* const ptr_;
  // Made up front rather than on first use, so that GetWeakPtr only reads
  // and may be called from any thread that knows the owner is alive.
  std::shared_ptr<internal::WeakReferenceFlag> flag_ =
      std::make_shared<internal::WeakReferenceFlag>();
};

}  // namespace base

#endif  // BASE_MEMORY_WEAK_PTR_H_
