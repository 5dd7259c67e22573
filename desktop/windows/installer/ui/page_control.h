// The visibility rule of one control of the installer window: the pages it
// belongs to and, for some, a condition that must also hold there (the Back
// button, the offer of the full installer, the invalid-folder message). UI
// thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_PAGE_CONTROL_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_PAGE_CONTROL_H_

#include <windows.h>

#include <cstdint>
#include <functional>

namespace installer {

// A set of page numbers, one bit a page.
using PageSet = uint32_t;

constexpr PageSet Pages(std::initializer_list<int> pages) {
  PageSet set = 0;
  for (int page : pages) set |= PageSet{1} << page;
  return set;
}

class PageControl {
 public:
  // Without |condition| the control shows on every page of |pages|.
  PageControl(HWND window, PageSet pages, std::function<bool()> condition = nullptr);
  PageControl(const PageControl&) = delete;
  PageControl& operator=(const PageControl&) = delete;
  ~PageControl();

  // Shows the control, without activating it, or hides it.
  void Update(int page) const;
  bool IsVisibleOn(int page) const;
  HWND window() const { return window_; }

 private:
  const HWND window_;
  const PageSet pages_;
  const std::function<bool()> condition_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_PAGE_CONTROL_H_
