#include "base/win/scoped_com_initializer.h"

#include <gtest/gtest.h>

namespace base::win {
namespace {

TEST(ScopedCOMInitializerTest, AThreadKeepsItsFirstApartment) {
  ScopedCOMInitializer sta;
  ASSERT_TRUE(sta.Succeeded());
  {
    ScopedCOMInitializer nested_sta;
    EXPECT_TRUE(nested_sta.Succeeded());
    ScopedCOMInitializer mta(ScopedCOMInitializer::kMTA);
    EXPECT_FALSE(mta.Succeeded());
    EXPECT_EQ(mta.hr(), RPC_E_CHANGED_MODE);
  }
  // The failed initializer did not undo the apartment it never entered.
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  ASSERT_EQ(::CoGetApartmentType(&type, &qualifier), S_OK);
  EXPECT_EQ(type, APTTYPE_MAINSTA);
}

}  // namespace
}  // namespace base::win
