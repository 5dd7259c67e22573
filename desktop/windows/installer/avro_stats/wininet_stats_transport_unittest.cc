#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/guid.h"
#include "base/time/time.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

// A transport to the loopback server, whose answers |plan| names.
WinInetStatsTransport TransportTo(const std::string& plan, base::TimeDelta deadline) {
  const int port = std::stoi(test::ServerVariable(test::kHttpPortVariable));
  return WinInetStatsTransport("127.0.0.1", static_cast<uint16_t>(port),
                               "/" + plan + "/" + base::GenerateGUID(), /*secure=*/false, deadline);
}

// Real time: what bounds a post is a wait on WinINet, which no mock clock
// reaches. The deadline is short here; the product's is the minute.
TEST(StatsTransportServerTest, APostEndsAtItsDeadlineThoughTheCollectorKeepsSending) {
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

TEST(StatsTransportServerTest, OnlyAStoredOrRefusedMessageCountsAsDelivered) {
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

}  // namespace
}  // namespace installer
