#include "legacy_setup/legacy_progress_dialog.h"

#include <commctrl.h>

#include "legacy_setup/legacy_resources.h"

namespace legacy_setup {
namespace {

// The bar's range is 32-bit; a larger file is shown in units that fit.
int BarUnits(uint64_t bytes, uint64_t total) {
  constexpr uint64_t kMaxUnits = 0x7FFFFFFF;
  return static_cast<int>(total <= kMaxUnits ? bytes : bytes / (total / kMaxUnits + 1));
}

}  // namespace

LegacyProgressDialog::LegacyProgressDialog() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
}

bool LegacyProgressDialog::Create() {
  HINSTANCE host = GetModuleHandleW(nullptr);
  window_ = CreateDialogParamW(host, MAKEINTRESOURCEW(IDD_LEGACY_PROGRESS), nullptr, &DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (HICON icon = LoadIconW(host, MAKEINTRESOURCEW(IDI_LEGACY_SETUP))) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  return true;
}

void LegacyProgressDialog::Show(bool show) {
  if (window_) ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
}

HWND LegacyProgressDialog::progress_bar() const {
  return GetDlgItem(window_, IDC_LEGACY_PROGRESS_BAR);
}

void LegacyProgressDialog::OnTotal(uint64_t bytes) {
  if (!window_) return;
  total_ = bytes;
  HWND bar = progress_bar();
  LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (bytes > 0) {
    SetWindowLongPtrW(bar, GWL_STYLE, style & ~PBS_MARQUEE);
    SendMessageW(bar, PBM_SETRANGE32, 0, BarUnits(bytes, bytes));
  } else {
    // Without a size, show that something is happening.
    SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  }
}

void LegacyProgressDialog::OnProgress(uint64_t bytes) {
  if (window_ && total_ > 0 && bytes <= total_)
    SendMessageW(progress_bar(), PBM_SETPOS, BarUnits(bytes, total_), 0);
}

void LegacyProgressDialog::OnRetry() {}

// static
INT_PTR CALLBACK LegacyProgressDialog::DialogProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) PostQuitMessage(1);  // The user gave up on the download.
  return FALSE;
}

}  // namespace legacy_setup
