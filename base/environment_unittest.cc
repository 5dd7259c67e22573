/*
 * Takes one variable of the real process environment through being set, emptied and removed, with
 * characters of two and three UTF-8 bytes in its name and value.
 */
#include "base/environment.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(EnvironmentTest, SetReadAndUnsetUtf8Variables) {
  auto env = Environment::Create();
  const std::string name = "TARNA_TEST_\xC3\xA9";
  const std::string value = "caf\xC3\xA9 \xE2\x82\xAC";
  ASSERT_TRUE(env->SetVar(name, value));
  std::string read;
  ASSERT_TRUE(env->GetVar(name, &read));
  EXPECT_EQ(read, value);
  ASSERT_TRUE(env->SetVar(name, ""));
  ASSERT_TRUE(env->GetVar(name, &read));
  EXPECT_EQ(read, "");
  ASSERT_TRUE(env->UnSetVar(name));
  // A null |value| just asks whether the variable is set.
  EXPECT_FALSE(env->GetVar(name, nullptr));
}

}  // namespace
}  // namespace base
