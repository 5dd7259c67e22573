/*
 * Checks that weak pointers, converted ones included, turn null when the factory invalidates them
 * or its owner is destroyed, and that a copy made on another thread works back on the owner's.
 */
#include "base/memory/weak_ptr.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace base {
namespace {

struct Base {
  virtual ~Base() = default;
  int value = 7;
};

struct Owner : Base {
  WeakPtrFactory<Owner> weak_factory{this};
};

TEST(WeakPtrTest, NullAfterOwnerIsDestroyedOrInvalidates) {
  auto owner = std::make_unique<Owner>();
  WeakPtr<Owner> first = owner->weak_factory.GetWeakPtr();
  WeakPtr<Base> as_base = first;  // derived to base
  EXPECT_EQ(as_base->value, 7);

  owner->weak_factory.InvalidateWeakPtrs();
  EXPECT_FALSE(first);
  EXPECT_FALSE(as_base);

  WeakPtr<Owner> second = owner->weak_factory.GetWeakPtr();
  EXPECT_EQ(second.get(), owner.get());
  owner.reset();
  EXPECT_EQ(second.get(), nullptr);
}

TEST(WeakPtrTest, CopiedOnAnotherThreadAndTestedBackOnTheOwners) {
  Owner owner;
  WeakPtr<Owner> copy;
  std::thread other([source = owner.weak_factory.GetWeakPtr(), &copy] { copy = source; });
  // The join orders the other thread's write to copy before the reads below, so copy needs no
  // lock.
  other.join();
  EXPECT_EQ(copy.get(), &owner);
  owner.weak_factory.InvalidateWeakPtrs();
  EXPECT_FALSE(copy);
}

}  // namespace
}  // namespace base
