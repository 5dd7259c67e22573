// Move-only callables that run at most once: what is posted between threads.
// A lambda may capture move-only state (a unique_ptr, a WeakPtr):
//
//   runner->PostTask([self = weak_factory_.GetWeakPtr(), data = std::move(data)]() mutable {
//     if (self) self->Consume(std::move(data));
//   });
//
// RepeatingCallback is std::function, for callbacks that run many times.
#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

template <typename Signature>
class OnceCallback;

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceCallback> &&
                                        std::is_invocable_r_v<R, F&, Args...>>>
  OnceCallback(F&& f)  // NOLINT: implicit, like std::function.
      : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;

  explicit operator bool() const { return impl_ != nullptr; }
  bool is_null() const { return impl_ == nullptr; }
  void Reset() { impl_.reset(); }

  // Runs the callback and leaves this object empty.
  R Run(Args... args) && {
    auto impl = std::move(impl_);
    return impl->Call(std::forward<Args>(args)...);
  }

 private:
  struct ImplBase {
    virtual ~ImplBase() = default;
    virtual R Call(Args... args) = 0;
  };
  template <typename F>
  struct Impl : ImplBase {
    explicit Impl(F f) : f(std::move(f)) {}
    R Call(Args... args) override { return std::invoke(f, std::forward<Args>(args)...); }
    F f;
  };

  std::unique_ptr<ImplBase> impl_;
};

template <typename Signature>
using RepeatingCallback = std::function<Signature>;

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;

}  // namespace base

#endif  // BASE_CALLBACK_H_
