#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "common_win32/redirect_rule.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

using test::DownloadServerUrl;

class WinInetStatsTransportServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustDownloadServer(); }
};

// A message goes where the collector's redirect leads only when the rule
// that the downloads share allows it, and with its body, or not at all.
// Each refused target would have taken the message.
TEST_F(WinInetStatsTransportServerTest, RedirectsOfAPostFollowTheSharedRule) {
  const auto taker = [](bool https, const char* host = "localhost") {
    return base::WideToUTF8(DownloadServerUrl(https, "s201", 0, host));
  };
  struct Case {
    bool https;
    const char* plan;
    std::string target;
    bool delivered;
  } const cases[] = {
      {false, "s201", "", true},           {false, "r307", taker(false), true},
      {true, "r308", taker(true), true},   {false, "r307", taker(false, "127.0.0.2"), false},
      {true, "r307", taker(false), false}, {false, "redirect", taker(false), false},
      {false, "loop", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.https ? "https " : "http ") + c.plan + " " + c.target);
    common_win32::UrlParts collector;
    ASSERT_TRUE(common_win32::SplitUrl(
        DownloadServerUrl(c.https, c.plan, 0, "localhost", "to=" + c.target), &collector));
    WinInetStatsTransport transport(base::WideToUTF8(collector.host), collector.port,
                                    base::WideToUTF8(collector.path), c.https);
    transport.Open();
    ASSERT_TRUE(transport.IsOpen());
    EXPECT_EQ(transport.Post("the message"), c.delivered);
  }
}

}  // namespace
}  // namespace installer
