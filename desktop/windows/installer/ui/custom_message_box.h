// A modeless message box whose text may carry links, built from the host's
// dialog template 102: a caption, a text, one or two buttons. The box only
// reports what the user did; the result callback decides what follows,
// typically destroying the box and ending the run loop. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_CUSTOM_MESSAGE_BOX_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_CUSTOM_MESSAGE_BOX_H_

#include <windows.h>

#include <string>

#include "base/callback.h"

namespace installer {

template <typename Owner>
class DialogProcedure;

class CustomMessageBox {
 public:
  // What the callback hears.
  enum Result {
    kClosed = 0,  // the window's close button
    kFirstButton = 1,
    kSecondButton = 2,
    kLinkClicked = 3,
  };
  using ResultCallback = base::RepeatingCallback<void(int result)>;

  CustomMessageBox() = default;
  CustomMessageBox(const CustomMessageBox&) = delete;
  CustomMessageBox& operator=(const CustomMessageBox&) = delete;
  ~CustomMessageBox();

  // Shows the box; |owner| (may be null) stays disabled while it is shown.
  // Without |first_button_id| only the second button is there, and it is
  // the default one. The callback may destroy the box, and this object, from
  // inside. False when the box cannot be created.
  bool Show(HWND owner, int title_id, const std::wstring& text, int first_button_id,
            int second_button_id, ResultCallback callback);
  void Destroy();

  HWND hwnd() const { return hwnd_; }

 private:
  friend class DialogProcedure<CustomMessageBox>;
  void OnInitDialog(HWND dialog);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Runs the callback as the last thing that touches this object.
  void Report(int result);

  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
  ResultCallback callback_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_CUSTOM_MESSAGE_BOX_H_
