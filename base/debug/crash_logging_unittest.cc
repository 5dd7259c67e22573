#include "base/debug/crash_logging.h"

#include <map>
#include <string>

#include "gtest/gtest.h"

namespace base::debug {
namespace {

std::map<std::string, std::string> g_stored;

void Store(std::string_view key, std::string_view value) { g_stored[std::string(key)] = value; }
void Clear(std::string_view key) { g_stored.erase(std::string(key)); }

class CrashLoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    g_stored.clear();
    SetCrashKeyReportingFunctions(&Store, &Clear);
    constexpr CrashKey kKeys[] = {{"short", 4}, {"long", 12}};
    // One value for the short key, three chunks for the long one.
    EXPECT_EQ(4u, InitCrashKeys(kKeys, std::size(kKeys), 4));
  }
};

TEST_F(CrashLoggingTest, SpreadsLongValuesOverChunks) {
  SetCrashKeyValue("long", "abcdefghij");
  EXPECT_EQ((std::map<std::string, std::string>{
                {"long-1", "abcd"}, {"long-2", "efgh"}, {"long-3", "ij"}}),
            g_stored);
  // Cut to the key's longest value; a shorter one clears the chunks it
  // leaves.
  SetCrashKeyValue("long", "abcdefghijklmnop");
  EXPECT_EQ("ijkl", g_stored["long-3"]);
  SetCrashKeyValue("long", "xy");
  EXPECT_EQ((std::map<std::string, std::string>{{"long-1", "xy"}}), g_stored);
  // A character is never split between chunks.
  SetCrashKeyValue("long", "abc\xC3\xBC");
  EXPECT_EQ("abc", g_stored["long-1"]);
  EXPECT_EQ("\xC3\xBC", g_stored["long-2"]);
}

TEST_F(CrashLoggingTest, ShortKeysGoWholeAndUnknownKeysNowhere) {
  SetCrashKeyValue("short", "longer than four");
  SetCrashKeyValue("unknown", "value");
  EXPECT_EQ((std::map<std::string, std::string>{{"short", "longer than four"}}), g_stored);
  ClearCrashKey("short");
  SetCrashKeyValue("long", "abcdefgh");
  ClearCrashKey("long");
  EXPECT_TRUE(g_stored.empty());
}

}  // namespace
}  // namespace base::debug
