#include "desktop/windows/installer/ui/custom_message_box.h"

#include <windows.h>

#include <commdlg.h>
#include <richedit.h>

#include <memory>
#include <vector>

#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/installer/ui/richedit_utils.h"
#include "desktop/windows/l10n_handler/string_ids.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// These tests make real windows: they run on a display.
class CustomMessageBoxOnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override { DestroyWindow(owner_); }

  bool Show(CustomMessageBox* box, int first_button_id) {
    return box->Show(owner_, IDS_CORRUPTED_INSTALLER_TITLE,
                     L"Visit <a href=\"home\">the site</a> now.", first_button_id,
                     IDS_CORRUPTED_INSTALLER_CANCEL,
                     [this](int result) { results_.push_back(result); });
  }

  static void ClickLink(HWND box) {
    HWND text = GetDlgItem(box, IDC_MESSAGE_BOX_TEXT);
    ENLINK link = {};
    link.nmhdr = {text, IDC_MESSAGE_BOX_TEXT, EN_LINK};
    link.msg = WM_LBUTTONUP;
    SendMessageW(box, WM_NOTIFY, IDC_MESSAGE_BOX_TEXT, reinterpret_cast<LPARAM>(&link));
  }

  HWND owner_ = nullptr;
  std::vector<int> results_;
};

TEST_F(CustomMessageBoxOnDisplay, ReportsEachAnswerAndLeavesClosingToTheCallback) {
  CustomMessageBox box;
  ASSERT_TRUE(Show(&box, IDS_CORRUPTED_INSTALLER_GO));
  EXPECT_FALSE(IsWindowEnabled(owner_));

  SendMessageW(box.hwnd(), WM_COMMAND, IDC_MESSAGE_BOX_FIRST_BUTTON, 0);
  SendMessageW(box.hwnd(), WM_COMMAND, IDC_MESSAGE_BOX_SECOND_BUTTON, 0);
  ClickLink(box.hwnd());
  SendMessageW(box.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(results_, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_TRUE(IsWindow(box.hwnd()));

  EXPECT_EQ(LOWORD(SendMessageW(box.hwnd(), DM_GETDEFID, 0, 0)), IDC_MESSAGE_BOX_FIRST_BUTTON);
  box.Destroy();
  EXPECT_EQ(box.hwnd(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(CustomMessageBoxOnDisplay, WithoutFirstButtonTheSecondIsTheDefault) {
  CustomMessageBox box;
  ASSERT_TRUE(Show(&box, 0));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box.hwnd(), IDC_MESSAGE_BOX_FIRST_BUTTON)));
  EXPECT_EQ(LOWORD(SendMessageW(box.hwnd(), DM_GETDEFID, 0, 0)), IDC_MESSAGE_BOX_SECOND_BUTTON);
}

// The callback ends everything from inside the box's own dialog procedure.
TEST_F(CustomMessageBoxOnDisplay, TheCallbackMayDestroyTheBoxFromInside) {
  auto box = std::make_unique<CustomMessageBox>();
  HWND hwnd = nullptr;
  ASSERT_TRUE(box->Show(owner_, IDS_CORRUPTED_INSTALLER_TITLE, L"text", IDS_CORRUPTED_INSTALLER_GO,
                        IDS_CORRUPTED_INSTALLER_CANCEL, [&box, this](int result) {
                          results_.push_back(result);
                          box.reset();
                        }));
  hwnd = box->hwnd();
  SendMessageW(hwnd, WM_COMMAND, IDC_MESSAGE_BOX_FIRST_BUTTON, 0);
  EXPECT_EQ(results_, (std::vector<int>{1}));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// The link stays visible and clickable whether the control keeps hyperlink
// fields or drops them.
TEST_F(CustomMessageBoxOnDisplay, LinksStayVisibleWithTheirTargets) {
  CustomMessageBox box;
  ASSERT_TRUE(Show(&box, IDS_CORRUPTED_INSTALLER_GO));
  HWND text = GetDlgItem(box.hwnd(), IDC_MESSAGE_BOX_TEXT);
  wchar_t shown[256] = {};
  GetWindowTextW(text, shown, 256);
  EXPECT_NE(std::wstring(shown).find(L"the site"), std::wstring::npos) << shown;
  EXPECT_EQ(std::wstring(shown).find(L"$"), std::wstring::npos) << shown;

  FINDTEXTEXW find = {{0, -1}, L"the site"};
  ASSERT_GE(SendMessageW(text, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find)), 0);
  ENLINK link = {};
  link.chrg = find.chrgText;
  EXPECT_EQ(GetRichEditLinkTarget(text, link), L"home");
}

}  // namespace
}  // namespace installer
