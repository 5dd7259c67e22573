#include "desktop/windows/installer/ui/dialog_controls.h"

#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace installer {

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND button, bool checked) {
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SetControlTexts(HWND dialog, std::span<const ControlText> texts) {
  for (const ControlText& row : texts) {
    const std::wstring text = l10n::GetLocalizedString(row.string_id);
    HWND control = GetDlgItem(dialog, row.control);
    if (control && !text.empty()) SetWindowTextW(control, text.c_str());
  }
}

}  // namespace installer
