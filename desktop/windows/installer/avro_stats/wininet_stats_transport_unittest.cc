#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/guid.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "common_win32/redirect_rule.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

using test::DownloadServerUrl;

class WinInetStatsTransportServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustDownloadServer(); }
};

// A transport to the loopback server, whose answers |plan| names.
WinInetStatsTransport TransportTo(const std::string& plan, base::TimeDelta deadline) {
  const int port = std::stoi(test::ServerVariable(test::kHttpPortVariable));
  return WinInetStatsTransport("127.0.0.1", static_cast<uint16_t>(port),
                               "/" + plan + "/" + base::GenerateGUID(), /*secure=*/false, deadline);
}

// Real time: what bounds a post is a wait on WinINet, which no mock clock
// reaches. The deadline is short here; the product's is the minute.
TEST_F(WinInetStatsTransportServerTest, APostEndsAtItsDeadlineThoughTheCollectorKeepsSending) {
  constexpr base::TimeDelta kDeadline = std::chrono::seconds(2);
  // Well short of the 40 s the collector goes on for, and of the time-outs
  // WinINet applies to each answer, which a byte a second never trips.
  constexpr base::TimeDelta kLatest = std::chrono::seconds(6);
  WinInetStatsTransport transport = TransportTo("drip", kDeadline);
  transport.Open();
  ASSERT_TRUE(transport.IsOpen());
  const base::TimeTicks start = base::TimeTicksNow();
  EXPECT_FALSE(transport.Post("message"));
  const auto took = base::TimeTicksNow() - start;
  EXPECT_GE(took, kDeadline - std::chrono::milliseconds(50));
  EXPECT_LT(took, kLatest);
}

TEST_F(WinInetStatsTransportServerTest, OnlyAStoredOrRefusedMessageCountsAsDelivered) {
  const struct {
    const char* plan;
    bool delivered;
  } kCases[] = {{"s201", true}, {"s403", true}, {"s500", false}, {"s404", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.plan);
    WinInetStatsTransport transport = TransportTo(c.plan, WinInetStatsTransport::kPostDeadline);
    transport.Open();
    EXPECT_EQ(c.delivered, transport.Post("message"));
  }
}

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
