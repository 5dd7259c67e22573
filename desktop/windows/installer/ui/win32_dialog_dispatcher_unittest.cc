#include "desktop/windows/installer/ui/win32_dialog_dispatcher.h"

#include <windows.h>

#include "base/message_loop/message_filter.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// A dialog-class window and a plain window beside it, both message-only so
// that no display is needed.
class DispatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateWindowExW(0, L"#32770", L"", 0, 0, 0, 200, 100, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
    other_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr,
                             nullptr);
    ASSERT_TRUE(dialog_) << GetLastError();
    ASSERT_TRUE(other_) << GetLastError();
  }
  void TearDown() override {
    DestroyWindow(other_);
    DestroyWindow(dialog_);
  }

  static MSG TabKeyFor(HWND window) {
    MSG message = {};
    message.hwnd = window;
    message.message = WM_KEYDOWN;
    message.wParam = VK_TAB;
    return message;
  }

  Win32DialogDispatcher dispatcher_;
  HWND dialog_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(DispatcherTest, TheActiveDialogTakesItsOwnMessagesAndOnlyThose) {
  EXPECT_EQ(dispatcher_.FilterMessage(TabKeyFor(dialog_)), base::MessageFilter::kDispatch);

  dispatcher_.OnActivate(dialog_);
  EXPECT_EQ(dispatcher_.FilterMessage(TabKeyFor(dialog_)), 0);
  EXPECT_EQ(dispatcher_.FilterMessage(TabKeyFor(other_)), base::MessageFilter::kDispatch);

  dispatcher_.OnDeactivate(other_);  // not the remembered one: no change
  EXPECT_EQ(dispatcher_.FilterMessage(TabKeyFor(dialog_)), 0);
  dispatcher_.OnDeactivate(dialog_);
  EXPECT_EQ(dispatcher_.FilterMessage(TabKeyFor(dialog_)), base::MessageFilter::kDispatch);
}

TEST(DispatcherInstanceTest, OneInstanceForTheProcess) {
  EXPECT_NE(Win32DialogDispatcher::GetInstance(), nullptr);
  EXPECT_EQ(Win32DialogDispatcher::GetInstance(), Win32DialogDispatcher::GetInstance());
}

}  // namespace
}  // namespace installer
