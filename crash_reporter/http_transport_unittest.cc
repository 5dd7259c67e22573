#include "crash_reporter/http_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace crash_reporter {
namespace {

using installer::test::DownloadServerUrl;

class HttpTransportServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installer::test::TrustDownloadServer(); }
};

// A report goes where its collector's redirect leads only when the rule
// that the downloads share allows it, and with its body, or not at all.
// Each refused target would have taken the report.
TEST_F(HttpTransportServerTest, RedirectsOfAnUploadFollowTheSharedRule) {
  const auto taker = [](bool https, const char* host = "localhost") {
    return base::WideToUTF8(DownloadServerUrl(https, "s200", 0, host));
  };
  struct Case {
    bool https;
    const char* plan;
    std::string target;
    bool uploaded;
  } const cases[] = {
      {false, "s200", "", true},
      {false, "r307", taker(false), true},
      {false, "r308", taker(true), true},
      {true, "r307", taker(true), true},
      {false, "r307", taker(false, "127.0.0.2"), false},
      {true, "r307", taker(false), false},
      // A GET would leave the report behind.
      {false, "redirect", taker(false), false},
      {false, "r303", taker(false), false},
      {false, "loop", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.https ? "https " : "http ") + c.plan + " " + c.target);
    std::unique_ptr<HttpTransport> transport = HttpTransport::Create(L"Tarna Crash Reporter");
    ASSERT_TRUE(transport);
    transport->SetUrl(
        base::WideToUTF8(DownloadServerUrl(c.https, c.plan, 0, "localhost", "to=" + c.target)));
    transport->SetAllowedHosts({L"localhost"});
    transport->SetBody("the report");
    EXPECT_EQ(transport->ExecuteSynchronously(nullptr), c.uploaded);
  }
}

}  // namespace
}  // namespace crash_reporter
