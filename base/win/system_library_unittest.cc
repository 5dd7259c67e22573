#include "base/win/system_library.h"

#include <gtest/gtest.h>

namespace base::win {
namespace {

TEST(SystemLibraryTest, FindsFunctionsOfSystemLibrariesAndNothingForWhatIsMissing) {
  using AlphaBlendFunction = decltype(&::AlphaBlend);
  auto alpha_blend = GetSystemFunction<AlphaBlendFunction>(L"msimg32.dll", "AlphaBlend");
  ASSERT_NE(alpha_blend, nullptr);
  // Loaded by the lookup and kept loaded afterwards.
  HMODULE loaded = ::GetModuleHandleW(L"msimg32.dll");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(alpha_blend),
            reinterpret_cast<void*>(::GetProcAddress(loaded, "AlphaBlend")));
  EXPECT_EQ(LoadSystemLibrary(L"msimg32.dll"), loaded);

  EXPECT_EQ(GetSystemFunction<AlphaBlendFunction>(L"msimg32.dll", "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetSystemFunction<AlphaBlendFunction>(L"no_such_library.dll", "AlphaBlend"), nullptr);
  EXPECT_EQ(LoadSystemLibrary(L"no_such_library.dll"), nullptr);
}

}  // namespace
}  // namespace base::win
