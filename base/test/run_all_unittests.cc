// Entry of the unit-test executable.
#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/test/child_main.h"

int wmain(int argc, wchar_t** argv) {
  // Like the installer's entry point: process-wide objects register their
  // clean-up here, and it runs when the tests are done.
  base::AtExitManager at_exit;
  base::CommandLine::Init();
  if (const std::optional<int> child_result = base::test::RunChildMainIfAsked())
    return *child_result;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
