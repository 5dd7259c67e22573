#include "desktop/windows/installer/ui/custom_message_box.h"

#include <commctrl.h>
#include <richedit.h>

#include "base/logging.h"
#include "desktop/windows/installer/ui/dialog_procedure.h"
#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/installer/ui/richedit_utils.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace installer {

namespace {

constexpr COLORREF kTextColor = RGB(100, 0, 0);
constexpr COLORREF kLinkColor = 0x686868;

}  // namespace

CustomMessageBox::~CustomMessageBox() { Destroy(); }

bool CustomMessageBox::Show(HWND owner, int title_id, const std::wstring& text, int first_button_id,
                            int second_button_id, ResultCallback callback) {
  InitRichEditControls();
  LOG(INFO) << "Displaying custom message box";
  // Resources are the host executable's, not this library's.
  HINSTANCE host = GetModuleHandleW(nullptr);
  HWND box = CreateDialogParamW(host, MAKEINTRESOURCEW(IDD_CUSTOM_MESSAGE_BOX), owner,
                                &DialogProcedure<CustomMessageBox>::Handle,
                                reinterpret_cast<LPARAM>(this));
  if (!box) {
    PLOG(ERROR) << "Failed to display custom message box";
    hwnd_ = nullptr;
    return false;
  }
  callback_ = std::move(callback);
  owner_ = owner;
  if (owner_) EnableWindow(owner_, FALSE);

  if (HICON icon = LoadIconW(host, MAKEINTRESOURCEW(IDI_INSTALLER_ICON))) {
    SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  SetWindowTextW(box, l10n::GetLocalizedString(title_id).c_str());

  HWND rich_edit = GetDlgItem(box, IDC_MESSAGE_BOX_TEXT);
  const LRESULT mask = SendMessageW(rich_edit, EM_GETEVENTMASK, 0, 0);
  SendMessageW(rich_edit, EM_SETEVENTMASK, 0, mask | ENM_LINK);
  // The text lies on the dialog's face, like a static text.
  SendMessageW(rich_edit, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
  SetRichEditTextColor(rich_edit, kTextColor);
  LetKeyboardOpenLinks(rich_edit);
  SetRichEditTextWithLinks(rich_edit, text, kLinkColor);

  HWND first = GetDlgItem(box, IDC_MESSAGE_BOX_FIRST_BUTTON);
  if (first_button_id) {
    SetWindowTextW(first, l10n::GetLocalizedString(first_button_id).c_str());
    SendMessageW(box, DM_SETDEFID, IDC_MESSAGE_BOX_FIRST_BUTTON, 0);
  } else {
    ShowWindow(first, SW_HIDE);
    SendMessageW(box, DM_SETDEFID, IDC_MESSAGE_BOX_SECOND_BUTTON, 0);
  }
  SetDlgItemTextW(box, IDC_MESSAGE_BOX_SECOND_BUTTON,
                  l10n::GetLocalizedString(second_button_id).c_str());
  // A hidden first button cannot take the focus: Enter then goes to the
  // default button, the second one.
  SetFocus(first);
  // Shown only now, complete, so that it never flashes up half filled.
  ShowWindow(box, SW_SHOW);
  return true;
}

void CustomMessageBox::Destroy() {
  if (!hwnd_) return;
  LOG(INFO) << "Destroying custom message box";
  // The owner comes back first, so that Windows activates it rather than
  // some other program's window when the box goes.
  if (owner_) EnableWindow(owner_, TRUE);
  HWND box = hwnd_;
  hwnd_ = nullptr;
  DialogProcedure<CustomMessageBox>::Detach(box);
  DestroyWindow(box);
}

void CustomMessageBox::Report(int result) {
  // The callback may destroy this object: it runs from a copy.
  ResultCallback callback = callback_;
  if (callback) callback(result);
}

void CustomMessageBox::OnInitDialog(HWND dialog) { hwnd_ = dialog; }

INT_PTR CustomMessageBox::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      Report(kClosed);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code == EN_LINK && reinterpret_cast<const ENLINK*>(lparam)->msg == WM_LBUTTONUP)
        Report(kLinkClicked);
      return 0;
    }
    case WM_COMMAND:
      // Escape is the keyboard's close button.
      if (LOWORD(wparam) == IDCANCEL)
        Report(kClosed);
      else if (LOWORD(wparam) == IDC_MESSAGE_BOX_FIRST_BUTTON)
        Report(kFirstButton);
      else if (LOWORD(wparam) == IDC_MESSAGE_BOX_SECOND_BUTTON)
        Report(kSecondButton);
      else if (LOWORD(wparam) == IDC_MESSAGE_BOX_TEXT && HIWORD(wparam) == kRichEditLinkKeyed)
        Report(kLinkClicked);
      return 0;
  }
  return 0;
}

}  // namespace installer
