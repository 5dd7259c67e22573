// The small modeless window that shows the download's progress. Its
// template and icon come from the host executable. Lives on the pump's
// thread; closing it ends the pump with quit code 1.
#ifndef LEGACY_SETUP_LEGACY_PROGRESS_DIALOG_H_
#define LEGACY_SETUP_LEGACY_PROGRESS_DIALOG_H_

#include <windows.h>

#include "legacy_setup/legacy_progress_observer.h"

namespace legacy_setup {

class LegacyProgressDialog : public LegacyProgressObserver {
 public:
  LegacyProgressDialog();
  // The window is left to end with the process.
  ~LegacyProgressDialog() override = default;

  bool Create();
  void Show(bool show);
  HWND window() const { return window_; }

  // LegacyProgressObserver:
  void OnTotal(uint64_t bytes) override;
  void OnProgress(uint64_t bytes) override;
  void OnRetry() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND progress_bar() const;

  HWND window_ = nullptr;
  uint64_t total_ = 0;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_LEGACY_PROGRESS_DIALOG_H_
