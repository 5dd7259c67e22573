#include "desktop/windows/installer/wininet/wininet_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/json/json_reader.h"
#include "base/test/test_mock_time_task_runner.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/values.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/wininet/fetch_statistics.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

using test::DownloadServerUrl;
using test::TestResource;

constexpr auto kRealTimeout = std::chrono::seconds(60);

// Answers the proxy dialog without showing it.
class FakeUICallbackRunner : public UICallbackRunner {
 public:
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override {
    ++dialogs;
    reply_runner->PostTask(
        [reply = std::move(reply), result = result]() mutable { std::move(reply).Run(result); });
  }
  int result = ERROR_CANCELLED;
  int dialogs = 0;
};

class RecordingProgress : public DownloadProgressDelegate {
 public:
  void SetTotalProgress(int value) override { total = value; }
  void SetCurrentProgress(int value) override { current = value; }
  void NotifyStalled() override { ++stalled; }
  int total = -1;
  int current = -1;
  int stalled = 0;
};

// The downloader runs on the test's thread with the clock in the test's
// hands: WinINet's notifications arrive in real time, while each retry
// delay passes at once.
class WininetDownloaderServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustDownloadServer(); }

  void SetUp() override { ASSERT_FALSE(HasFatalFailure()); }

  // Starts |url| into |reply| and runs until the download ends; false when
  // it did not start.
  bool Download(const std::wstring& url, std::string body = {},
                std::chrono::milliseconds at_most = kRealTimeout) {
    auto statistics = std::make_unique<ChunkedFetchStatistics>();
    statistics_ = statistics.get();
    done_ = false;
    if (!downloader_.StartDownload(
            url, std::move(body), [this] { done_ = true; },
            std::make_unique<StringResponseWriter>(&reply_), std::move(statistics))) {
      return false;
    }
    Pump(at_most);
    return true;
  }

  // Runs what WinINet posts, and skips over the waits between retries.
  void Pump(std::chrono::milliseconds at_most = kRealTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + at_most;
    while (!done_ && std::chrono::steady_clock::now() < deadline) {
      runner_->RunUntilIdle();
      if (done_) break;
      if (runner_->HasPendingTask()) {
        runner_->FastForwardBy(runner_->NextPendingTaskDelay());
      } else {
        ::Sleep(1);
      }
    }
  }

  base::TimeDelta MockTimeElapsed() const {
    return std::chrono::duration_cast<base::TimeDelta>(runner_->NowTicks() - start_);
  }

  std::optional<base::Value> EchoedRequest() const { return base::JSONReader::Read(reply_); }

  const std::shared_ptr<base::TestMockTimeTaskRunner> runner_ =
      std::make_shared<base::TestMockTimeTaskRunner>();
  base::ThreadTaskRunnerHandle handle_{runner_};
  const base::TimeTicks start_ = runner_->NowTicks();
  FakeUICallbackRunner ui_runner_;
  RecordingProgress progress_;
  WininetDownloader downloader_{&ui_runner_, &progress_};
  ChunkedFetchStatistics* statistics_ = nullptr;
  std::string reply_;
  bool done_ = false;
};

TEST_F(WininetDownloaderServerTest, CompletesOverHttpAndHttps) {
  constexpr int kSize = 3000;
  for (bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    ASSERT_TRUE(Download(DownloadServerUrl(https, "ok", kSize))) << downloader_.GetErrorText();
    ASSERT_TRUE(done_);
    EXPECT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
    EXPECT_EQ(reply_, TestResource(kSize));
    EXPECT_EQ(downloader_.received_bytes(), static_cast<uint32_t>(kSize));
    EXPECT_EQ(downloader_.last_http_status(), 200u);
    EXPECT_EQ(progress_.total, kSize);
    EXPECT_EQ(progress_.current, kSize);

    const std::vector<FetchRecord> records = downloader_.GetFetchRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].chunk_number, 0);
    EXPECT_EQ(records[0].chunk_start, 0);
    EXPECT_EQ(records[0].chunk_end, kSize);
    EXPECT_EQ(records[0].http_status, 200);
    EXPECT_EQ(records[0].headers.size(), 4u);
    EXPECT_EQ(records[0].headers.at("Content-Length"), std::to_string(kSize));
    EXPECT_EQ(records[0].headers.at("X-Served-By"), "download_server");
    EXPECT_TRUE(records[0].ip.has_value());
  }
}

// Whatever a server does on a resume, the result is the resource exactly
// once, or a failed download.
TEST_F(WininetDownloaderServerTest, ResumesACutDownloadOnlyWhereItBrokeOff) {
  constexpr int kSize = 5000;
  struct Case {
    const char* plan;
    DownloaderState state;
    const char* error;
  } const cases[] = {
      {"cut+ok", kDownloaderCompleted, ""},
      // The server ignores the range and sends everything again.
      {"cut+norange", kDownloaderCompleted, ""},
      {"cut+cut+norange+ok", kDownloaderCompleted, ""},
      // A partial answer from the wrong place is never appended.
      {"cut+badrange", kDownloaderFailed, "does not start at byte 2500"},
      {"slow", kDownloaderCompleted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    ASSERT_TRUE(Download(DownloadServerUrl(false, c.plan, kSize)));
    ASSERT_TRUE(done_);
    EXPECT_EQ(downloader_.state(), c.state) << downloader_.GetErrorText();
    EXPECT_NE(downloader_.GetErrorText().find(c.error), std::string::npos)
        << downloader_.GetErrorText();
    if (c.state != kDownloaderCompleted) continue;
    EXPECT_EQ(reply_.size(), static_cast<size_t>(kSize));
    EXPECT_TRUE(reply_ == TestResource(kSize));
    // Resumes at once: a cut that brought bytes is no failed attempt.
    EXPECT_EQ(MockTimeElapsed(), base::TimeDelta(0));
  }
}

TEST_F(WininetDownloaderServerTest, ChunkRecordsFollowTheResume) {
  constexpr int kSize = 4000;
  ASSERT_TRUE(Download(DownloadServerUrl(false, "cut+ok", kSize)));
  ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  const std::vector<FetchRecord> records = downloader_.GetFetchRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].chunk_number, 0);
  EXPECT_EQ(records[0].chunk_end, kSize / 2);
  EXPECT_EQ(records[1].chunk_number, 1);
  EXPECT_EQ(records[1].chunk_start, kSize / 2);
  EXPECT_EQ(records[1].chunk_end, kSize);
  EXPECT_EQ(records[1].http_status, 206);
}

// A server that answers every resume without a byte gets the delayed,
// counted retries of any failing server, not an endless run of requests.
TEST_F(WininetDownloaderServerTest, ResumesThatBringNothingAreCountedAndDelayed) {
  constexpr int kRetryLimit = 2;
  downloader_.set_retry_limit(kRetryLimit);
  ASSERT_TRUE(Download(DownloadServerUrl(false, "cut+empty", 4000)));
  ASSERT_TRUE(done_) << "still resuming";
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_NE(downloader_.GetErrorText().find("Number of retries exceeded"), std::string::npos);
  // The cut request, the empty resume at once, then one empty request after
  // each of the three delays.
  EXPECT_EQ(downloader_.GetFetchRecords().size(), 5u);
  EXPECT_EQ(MockTimeElapsed(), (kRetryLimit + 1) * common_win32::kRetryDelay);
  EXPECT_GE(progress_.stalled, 1);
  EXPECT_EQ(reply_, TestResource(2000));
}

// A server that names a length it never sends and closes cleanly is asked
// again only a few times, each after the delay of a failed request, not
// for the hour a failing network gets.
TEST_F(WininetDownloaderServerTest, AServerThatNeverSendsTheLengthItNamesIsGivenUp) {
  constexpr int kSize = 3000;
  ASSERT_TRUE(Download(DownloadServerUrl(false, "liar", kSize)));
  ASSERT_TRUE(done_) << "still resuming after " << MockTimeElapsed();
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_NE(downloader_.GetErrorText().find(
                "10 answers in a row ended short of their length at byte 3000"),
            std::string::npos)
      << downloader_.GetErrorText();
  // The first answer brought bytes and was resumed at once; each one after
  // it brought none.
  EXPECT_EQ(downloader_.GetFetchRecords().size(), common_win32::kMaxFruitlessAnswers + 1u);
  EXPECT_EQ(MockTimeElapsed(),
            (common_win32::kMaxFruitlessAnswers - 1) * common_win32::kRetryDelay);
  EXPECT_EQ(reply_, TestResource(kSize));
}

// A server that brings a byte between refusals never runs out of retries;
// the download still ends in its time.
TEST_F(WininetDownloaderServerTest, ADownloadEndsWithinItsTime) {
  ASSERT_TRUE(Download(DownloadServerUrl(false, "dripbusy", 100000), {}, std::chrono::minutes(3)));
  ASSERT_TRUE(done_) << "still downloading after " << MockTimeElapsed();
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_NE(downloader_.GetErrorText().find("Download given up after 120 minutes"),
            std::string::npos)
      << downloader_.GetErrorText();
  EXPECT_GE(MockTimeElapsed(), common_win32::kMaxDownloadTime);
  EXPECT_LT(MockTimeElapsed(), common_win32::kMaxDownloadTime + common_win32::kRetryDelay);
  EXPECT_EQ(reply_, TestResource(reply_.size()));
}

// After a cut, a slow server that ignores the range sends what was kept
// again: the line is alive while those bytes arrive, so the stall watch
// leaves the request alone.
TEST_F(WininetDownloaderServerTest, ASlowServerThatIgnoresTheRangeIsNotTakenForStalled) {
  // Half of it takes longer than a stall window at 16 KiB/s.
  constexpr int kSize = 1000 * 1024;
  ASSERT_TRUE(
      Download(DownloadServerUrl(false, "cut+slownorange", kSize), {}, std::chrono::minutes(3)));
  ASSERT_TRUE(done_);
  ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  EXPECT_TRUE(reply_ == TestResource(kSize));
  EXPECT_EQ(downloader_.GetFetchRecords().size(), 2u);
}

TEST_F(WininetDownloaderServerTest, KeepsAndSendsNoCookies) {
  const std::string echo = base::WideToUTF8(DownloadServerUrl(false, "echo"));
  ASSERT_TRUE(Download(DownloadServerUrl(false, "cookie", 0, "localhost", "to=" + echo)));
  ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  // Neither the redirect's target nor a later download hears of it.
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "later download" : "redirect target");
    if (later) {
      ASSERT_TRUE(Download(DownloadServerUrl(false, "echo")));
    }
    std::optional<base::Value> echoed = EchoedRequest();
    ASSERT_TRUE(echoed && echoed->is_dict()) << reply_;
    std::string cookie;
    EXPECT_FALSE(echoed->GetDict().GetString("headers.Cookie", &cookie)) << cookie;
  }
}

TEST_F(WininetDownloaderServerTest, FailingServerIsRetriedAfterADelay) {
  // Each resume asks for a range, also before the first byte arrived.
  ASSERT_TRUE(Download(DownloadServerUrl(false, "s503+s503+echo")));
  ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  EXPECT_EQ(MockTimeElapsed(), 2 * common_win32::kRetryDelay);
  std::optional<base::Value> echoed = EchoedRequest();
  ASSERT_TRUE(echoed && echoed->is_dict()) << reply_;
  std::string range;
  EXPECT_TRUE(echoed->GetDict().GetString("headers.Range", &range));
  EXPECT_EQ(range, "bytes=0-");
  const std::vector<FetchRecord> records = downloader_.GetFetchRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].http_status, 503);
  EXPECT_EQ(records[1].retry_count, 2);
}

TEST_F(WininetDownloaderServerTest, UnreachableServerFailsAfterTheRetries) {
  // Three failures in a row make a stall, the fourth ends it here.
  downloader_.set_retry_limit(2);
  ASSERT_TRUE(Download(L"http://127.0.0.1:1/nothing/listens"));
  ASSERT_TRUE(done_);
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_NE(downloader_.GetErrorText().find("Number of retries exceeded, last error: 12029"),
            std::string::npos)
      << downloader_.GetErrorText();
  EXPECT_EQ(MockTimeElapsed(), 3 * common_win32::kRetryDelay);
  EXPECT_EQ(progress_.stalled, 2);
}

TEST_F(WininetDownloaderServerTest, UnreachableServerIsTriedForAnHourByDefault) {
  // The request and 601 delayed resumes; the 602nd failure in a row ends it.
  ASSERT_TRUE(Download(L"http://127.0.0.1:1/nothing/listens"));
  ASSERT_TRUE(done_) << "still retrying after " << MockTimeElapsed();
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_EQ(MockTimeElapsed(), (common_win32::kDownloadRetryLimit + 1) * common_win32::kRetryDelay);
  EXPECT_EQ(downloader_.GetFetchRecords().size(), common_win32::kDownloadRetryLimit + 2u);
  EXPECT_EQ(progress_.stalled, common_win32::kDownloadRetryLimit);
}

TEST_F(WininetDownloaderServerTest, RequestCarriesUserAgentAndBody) {
  const std::string user_agent = "Tarna NetInstaller/" + branding::GetProductVersion();
  struct Case {
    const char* body;
    const char* method;
  } const cases[] = {{"", "GET"}, {"tracking\x01blob", "POST"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_TRUE(Download(DownloadServerUrl(true, "echo", 0, "localhost", "a=b,c"), c.body));
    ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
    std::optional<base::Value> echoed = EchoedRequest();
    ASSERT_TRUE(echoed && echoed->is_dict()) << reply_;
    const base::DictionaryValue& request = echoed->GetDict();
    std::string method, body, agent, range, path;
    EXPECT_TRUE(request.GetString("method", &method));
    EXPECT_EQ(method, c.method);
    EXPECT_TRUE(request.GetString("body", &body));
    EXPECT_EQ(body, c.body);
    EXPECT_TRUE(request.GetString("headers.User-Agent", &agent));
    EXPECT_EQ(agent, user_agent);
    EXPECT_FALSE(request.GetString("headers.Range", &range));
    EXPECT_TRUE(request.GetString("path", &path));
    EXPECT_TRUE(path.ends_with("&a=b,c")) << path;
  }
}

TEST_F(WininetDownloaderServerTest, HostsOutsideTheAllowListAreRefused) {
  downloader_.set_allowed_hosts({L"localhost"});
  EXPECT_FALSE(Download(L"http://evillocalhost/ok/x"));
  EXPECT_FALSE(done_);
  EXPECT_EQ(downloader_.GetErrorText(), "Domain disallowed evillocalhost\n");

  const std::wstring elsewhere = DownloadServerUrl(false, "ok", 10, "127.0.0.1");
  const std::wstring redirect =
      DownloadServerUrl(false, "redirect", 0, "localhost", "to=" + base::WideToUTF8(elsewhere));
  ASSERT_TRUE(Download(redirect));
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_NE(downloader_.GetErrorText().find("Redirect URL is disallowed"), std::string::npos)
      << downloader_.GetErrorText();
  EXPECT_TRUE(reply_.empty());

  downloader_.set_allowed_hosts({L"localhost", L"127.0.0.1"});
  ASSERT_TRUE(Download(redirect));
  EXPECT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  EXPECT_EQ(reply_, TestResource(10));
  // One record for each request: the redirect's names where it led.
  const std::vector<FetchRecord> records = downloader_.GetFetchRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].http_status, 302);
  EXPECT_EQ(records[0].redirected_url, base::WideToUTF8(elsewhere));
  EXPECT_EQ(records[1].http_status, 200);
}

// Redirects are followed by the downloader itself: a bounded number, to the
// web only, never from HTTPS to HTTP, with the body only where the status
// keeps the method.
TEST_F(WininetDownloaderServerTest, RedirectsAreFollowedWithinBounds) {
  const std::string echo = base::WideToUTF8(DownloadServerUrl(false, "echo"));
  const std::string secure_echo = base::WideToUTF8(DownloadServerUrl(true, "echo"));
  struct Case {
    bool https;
    const char* plan;
    std::string target;
    const char* method;  // Of the request that reached the target; null: refused.
    std::string error;
  } const cases[] = {
      {false, "r307", echo, "POST", ""},
      {false, "r308", echo, "POST", ""},
      {false, "redirect", echo, "GET", ""},
      {false, "r303", echo, "GET", ""},
      {false, "r307", secure_echo, "POST", ""},
      {true, "r307", secure_echo, "POST", ""},
      {false, "loop", "", nullptr, "More than 10 redirects in a row"},
      {false, "redirect", "ftp://localhost/x", nullptr,
       "Redirect URL is disallowed ftp://localhost/x"},
      {false, "redirect", "file:///C:/windows/win.ini", nullptr,
       "Redirect URL is disallowed file:"},
      // The tracking data would go in the clear, and the answer come back
      // unprotected.
      {true, "r307", echo, nullptr, "Redirect from HTTPS to plain HTTP refused: " + echo},
      {true, "redirect", echo, nullptr, "Redirect from HTTPS to plain HTTP refused: " + echo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.https ? "https " : "http ") + c.plan + " " + c.target);
    ASSERT_TRUE(
        Download(DownloadServerUrl(c.https, c.plan, 0, "localhost", "to=" + c.target), "tracking"));
    ASSERT_TRUE(done_);
    if (!c.method) {
      EXPECT_EQ(downloader_.state(), kDownloaderFailed);
      EXPECT_NE(downloader_.GetErrorText().find(c.error), std::string::npos)
          << downloader_.GetErrorText();
      EXPECT_TRUE(reply_.empty()) << reply_;
      continue;
    }
    ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
    std::optional<base::Value> echoed = EchoedRequest();
    ASSERT_TRUE(echoed && echoed->is_dict()) << reply_;
    std::string method, body;
    EXPECT_TRUE(echoed->GetDict().GetString("method", &method));
    EXPECT_EQ(method, c.method);
    EXPECT_TRUE(echoed->GetDict().GetString("body", &body));
    EXPECT_EQ(body, method == "POST" ? "tracking" : "");
  }
  // The loop was cut at its eleventh redirect.
  ASSERT_TRUE(Download(DownloadServerUrl(false, "loop")));
  EXPECT_EQ(downloader_.GetFetchRecords().size(), 11u);
}

// A download that used up its resumes leaves none of that to the next one.
TEST_F(WininetDownloaderServerTest, EachDownloadHasItsOwnRetries) {
  downloader_.set_retry_limit(0);
  ASSERT_TRUE(Download(DownloadServerUrl(false, "s503")));
  EXPECT_EQ(downloader_.state(), kDownloaderFailed);
  EXPECT_EQ(downloader_.retry_count(), 1);
  ASSERT_TRUE(Download(DownloadServerUrl(false, "s503+ok", 10)));
  EXPECT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
}

// Without a Content-Length every byte is more than was announced.
TEST_F(WininetDownloaderServerTest, AnswerWithoutLengthIsReportedTooLong) {
  ASSERT_TRUE(Download(DownloadServerUrl(false, "nolength", 300)));
  ASSERT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  EXPECT_EQ(reply_, TestResource(300));
  ASSERT_EQ(downloader_.GetFetchRecords().size(), 1u);
  EXPECT_EQ(downloader_.GetFetchRecords()[0].response_too_long, 300);
}

TEST_F(WininetDownloaderServerTest, AnswersThatEndTheDownload) {
  struct Case {
    const char* plan;
    int dialog_result;
    DownloaderState state;
    const char* error;
  } const cases[] = {
      {"s404", 0, kDownloaderFailed, "Request completed with an unexpected HTTP status 404"},
      {"s407", ERROR_CANCELLED, kDownloaderFailed,
       "The user cancelled the prompt for proxy credentials"},
      {"s407", ERROR_INTERNET_INCORRECT_PASSWORD, kDownloaderFailed,
       "Failed to obtain credentials for proxy"},
      {"s407+ok", ERROR_INTERNET_FORCE_RETRY, kDownloaderCompleted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    ui_runner_.result = c.dialog_result;
    ASSERT_TRUE(Download(DownloadServerUrl(false, c.plan, 100)));
    ASSERT_TRUE(done_);
    EXPECT_EQ(downloader_.state(), c.state) << downloader_.GetErrorText();
    EXPECT_NE(downloader_.GetErrorText().find(c.error), std::string::npos)
        << downloader_.GetErrorText();
  }
  EXPECT_EQ(ui_runner_.dialogs, 3);
}

TEST_F(WininetDownloaderServerTest, StopEndsTheDownloadSilently) {
  ASSERT_TRUE(downloader_.StartDownload(
      DownloadServerUrl(false, "slow", 100000), {}, [this] { done_ = true; },
      std::make_unique<StringResponseWriter>(&reply_), std::make_unique<DownloadObserver>()));
  Pump(std::chrono::milliseconds(300));
  ASSERT_FALSE(done_);
  downloader_.Stop();
  EXPECT_EQ(downloader_.state(), kDownloaderStopped);
  Pump(std::chrono::milliseconds(300));
  EXPECT_FALSE(done_);

  // The downloader serves the next download as if new.
  ASSERT_TRUE(Download(DownloadServerUrl(true, "ok", 50)));
  EXPECT_EQ(downloader_.state(), kDownloaderCompleted) << downloader_.GetErrorText();
  EXPECT_EQ(reply_, TestResource(50));
}

}  // namespace
}  // namespace installer
