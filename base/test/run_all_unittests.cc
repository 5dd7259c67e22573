// Entry of the unit-test executable.
#include <gtest/gtest.h>

#include "base/command_line.h"

int wmain(int argc, wchar_t** argv) {
  base::CommandLine::Init();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
