#include "crash_reporter/parameters_map.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace tarna {
namespace {

TEST(ParametersMapTest, TheFirstValueOfANameWins) {
  ParametersMap parameters;
  parameters.Set("prod", "FromClient");
  parameters.Set(L"prod", L"FromReporter");
  parameters.SetUint32(L"prod", 7);
  parameters.Set("caf\xC3\xA9", "cr\xC3\xA8me");  // UTF-8 in, UTF-16 kept.
  EXPECT_TRUE(parameters.Has(L"prod"));
  EXPECT_FALSE(parameters.Has(L"ver"));
  EXPECT_EQ((ParametersMap::Map{{L"prod", L"FromClient"}, {L"caf\xE9", L"cr\xE8me"}}),
            parameters.values());
}

TEST(ParametersMapTest, NumbersAreDecimal) {
  ParametersMap parameters;
  parameters.SetUint32(L"u32", std::numeric_limits<uint32_t>::max());
  parameters.SetInt64(L"i64", std::numeric_limits<int64_t>::min());
  parameters.SetUint64(L"u64", std::numeric_limits<uint64_t>::max());
  EXPECT_EQ((ParametersMap::Map{{L"u32", L"4294967295"},
                                {L"i64", L"-9223372036854775808"},
                                {L"u64", L"18446744073709551615"}}),
            parameters.values());
}

}  // namespace
}  // namespace tarna
