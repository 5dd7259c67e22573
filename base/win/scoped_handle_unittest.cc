#include "base/win/scoped_handle.h"

#include <gtest/gtest.h>

#include <optional>

namespace base::win {
namespace {

// Closing fails the way closing a handle that is already gone does, and sets
// the thread's last error on the way.
struct FailingCloseTraits {
  using Handle = int;
  static Handle Invalid() { return 0; }
  static void Close(Handle) { ::CloseHandle(nullptr); }
};
using FailingCloseOwner = ScopedGeneric<FailingCloseTraits>;

// Each way of letting go of a held handle leaves the error of the caller's
// last call for the caller to read.
TEST(ScopedHandleTest, LettingGoKeepsTheLastError) {
  using Holder = std::optional<FailingCloseOwner>;
  struct Case {
    const char* what;
    void (*let_go)(Holder& holder);
  } const kCases[] = {
      {"reset", [](Holder& holder) { holder->reset(); }},
      {"reset to another", [](Holder& holder) { holder->reset(2); }},
      {"receive", [](Holder& holder) { holder->Receive(); }},
      {"move in", [](Holder& holder) { *holder = FailingCloseOwner(3); }},
      {"destroy", [](Holder& holder) { holder.reset(); }},
  };
  ASSERT_FALSE(::CloseHandle(nullptr));
  ASSERT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ::GetLastError());
  for (const Case& c : kCases) {
    Holder holder(std::in_place, 1);
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    c.let_go(holder);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError()) << c.what;
  }
}

TEST(ScopedWindowDcOnDisplay, LendsTheWindowsOwnDc) {
  ScopedWindow window(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                        nullptr, nullptr));
  ASSERT_TRUE(window);
  ScopedWindowDc dc(window.get());
  ASSERT_TRUE(dc);
  EXPECT_EQ(window.get(), ::WindowFromDC(dc.get()));
  EXPECT_TRUE(ScopedWindowDc(nullptr));
}

}  // namespace
}  // namespace base::win
