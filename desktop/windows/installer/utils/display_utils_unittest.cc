#include "desktop/windows/installer/utils/display_utils.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace installer {
namespace {

// A second call is refused by the system and only logged.
TEST(DisplayUtilsTest, EnableProcessDpiAwarenessMakesTheProcessAware) {
  EnableProcessDpiAwareness();
  EXPECT_TRUE(::IsProcessDPIAware());
  EnableProcessDpiAwareness();
  EXPECT_TRUE(::IsProcessDPIAware());
}

}  // namespace
}  // namespace installer
