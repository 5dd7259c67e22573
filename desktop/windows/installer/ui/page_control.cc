#include "desktop/windows/installer/ui/page_control.h"

#include <utility>

namespace installer {

PageControl::PageControl(HWND window, PageSet pages, std::function<bool()> condition)
    : window_(window), pages_(pages), condition_(std::move(condition)) {}

PageControl::~PageControl() = default;

void PageControl::Update(int page) const {
  ShowWindow(window_, IsVisibleOn(page) ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool PageControl::IsVisibleOn(int page) const {
  if (page < 0 || page >= 32 || !(pages_ & (PageSet{1} << page))) return false;
  return !condition_ || condition_();
}

}  // namespace installer
