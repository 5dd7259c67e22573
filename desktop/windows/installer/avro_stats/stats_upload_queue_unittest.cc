#include "desktop/windows/installer/avro_stats/stats_upload_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/test/test_mock_time_task_runner.h"
#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/installer_event_schema.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"

namespace installer {
namespace {

using std::chrono::milliseconds;

// What one post carried, read back from its body.
struct PostRecord {
  milliseconds at;
  std::string description;
  SenderCounters counters;
};

// Answers posts from a script (delivered or not), recording each on the
// mock clock. Posts beyond the script are delivered.
class ScriptedTransport : public StatsTransport {
 public:
  explicit ScriptedTransport(const base::TestMockTimeTaskRunner& clock) : clock_(clock) {}

  void Open() override { open_ = true; }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  bool Post(const std::string& body) override {
    posts.push_back(Read(body));
    if (script.empty()) return true;
    bool delivered = script.front();
    script.pop_front();
    return delivered;
  }

  std::deque<bool> script;
  std::vector<PostRecord> posts;

 private:
  PostRecord Read(const std::string& body) {
    auto root = AvroCodec().Decode(GetInstallerEventSchema(), std::string_view(body).substr(5));
    EXPECT_TRUE(root);
    PostRecord post{std::chrono::duration_cast<milliseconds>(clock_.NowTicks() - start_), "", {}};
    if (!root) return post;
    post.description = root->FindPath("installer_event.description")->GetString();
    AvroDatum& data = *root->FindPath("installer_event.diagnostic_data");
    post.counters = {
        data.GetChild("dumped_messages_total")->GetInt(), data.GetChild("dumps_total")->GetInt(),
        data.GetChild("messages_total")->GetInt(), data.GetChild("send_attempts_total")->GetInt(),
        data.GetChild("successfully_sent_total")->GetInt()};
    return post;
  }

  const base::TestMockTimeTaskRunner& clock_;
  const base::TimeTicks start_ = clock_.NowTicks();
  bool open_ = false;
};

class StatsUploadQueueTest : public testing::Test {
 protected:
  StatsUploadQueueTest() {
    transport_.Open();
    queue_ = std::make_unique<StatsUploadQueue>(
        runner_,
        std::make_unique<StatsSerializer>("session", "id", "52.0.1.2", "Steady", Campaign()),
        &transport_);
  }

  void Send(const char* description) {
    queue_->SendAvroMessage(std::make_unique<ErrorEvent>(description, kStatsLevelDefault));
  }

  std::vector<std::string> Descriptions() const {
    std::vector<std::string> descriptions;
    for (const PostRecord& post : transport_.posts) descriptions.push_back(post.description);
    return descriptions;
  }

  std::vector<milliseconds> Times() const {
    std::vector<milliseconds> times;
    for (const PostRecord& post : transport_.posts) times.push_back(post.at);
    return times;
  }

  std::shared_ptr<base::TestMockTimeTaskRunner> runner_ =
      std::make_shared<base::TestMockTimeTaskRunner>();
  ScriptedTransport transport_{*runner_};
  std::unique_ptr<StatsUploadQueue> queue_;
};

TEST_F(StatsUploadQueueTest, EventsWaitForTrafficAndKeepTheirOrder) {
  Send("a");
  Send("b");
  runner_->FastForwardBy(std::chrono::seconds(60));
  EXPECT_TRUE(transport_.posts.empty());

  queue_->SetTrafficAllowed(true);
  Send("c");
  runner_->RunUntilIdle();
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"a", "b", "c"}));
  // The first post counts every message handed over, and no attempt yet.
  EXPECT_EQ(transport_.posts[0].counters.messages_total, 3);
  EXPECT_EQ(transport_.posts[0].counters.send_attempts_total, 0);
  EXPECT_EQ(transport_.posts[0].counters.successfully_sent_total, 0);
  EXPECT_EQ(transport_.posts[2].counters.send_attempts_total, 2);
  EXPECT_EQ(transport_.posts[2].counters.successfully_sent_total, 2);
}

TEST_F(StatsUploadQueueTest, FailuresAreRetriedLaterAndThenTheQueueIsDumped) {
  transport_.script = {false, false, false, false, false};
  Send("a");
  Send("b");
  runner_->RunUntilIdle();
  queue_->SetTrafficAllowed(true);
  runner_->RunUntilIdle();
  runner_->FastForwardBy(milliseconds(799));
  EXPECT_EQ(transport_.posts.size(), 1u) << "no retry before its delay";
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(Times(),
            (std::vector<milliseconds>{milliseconds(0), milliseconds(800), milliseconds(2400),
                                       milliseconds(5600), milliseconds(12000)}));
  // A retried message reports the attempts before its own.
  EXPECT_EQ(transport_.posts[1].counters.send_attempts_total, 1);

  Send("after the dump");
  runner_->RunUntilIdle();
  ASSERT_EQ(transport_.posts.size(), 6u);
  EXPECT_EQ(transport_.posts[5].description, "after the dump");
  EXPECT_EQ(transport_.posts[5].counters.dumps_total, 1);
  EXPECT_EQ(transport_.posts[5].counters.dumped_messages_total, 2);
  EXPECT_EQ(transport_.posts[5].counters.successfully_sent_total, 0);
}

// Only a newly queued message earns a fresh round of retries; a delivery
// in between does not.
TEST_F(StatsUploadQueueTest, SuccessDoesNotResetTheRetryCount) {
  transport_.script = {false, true, false, false, false, false};
  Send("a");
  Send("b");
  runner_->RunUntilIdle();
  queue_->SetTrafficAllowed(true);
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"a", "a", "b", "b", "b", "b"}));
  EXPECT_EQ(Times(), (std::vector<milliseconds>{milliseconds(0), milliseconds(800),
                                                milliseconds(800), milliseconds(2400),
                                                milliseconds(5600), milliseconds(12000)}));
  Send("c");
  runner_->RunUntilIdle();
  EXPECT_EQ(transport_.posts.back().counters.dumped_messages_total, 1);
}

TEST_F(StatsUploadQueueTest, NewMessageRestartsTheCountButNotTheScheduledRetry) {
  transport_.script = {false, false, false, false, false};
  queue_->SetTrafficAllowed(true);
  Send("a");
  runner_->FastForwardBy(milliseconds(2399));  // two failures; the next try at 2400
  ASSERT_EQ(transport_.posts.size(), 2u);
  Send("b");
  runner_->RunUntilIdle();
  EXPECT_EQ(transport_.posts.size(), 2u) << "the scheduled retry is not hurried";
  runner_->FastForwardUntilNoTasksRemain();
  // Counted from 0 again at 2400: retries after 800, 1600 and 3200 ms, and
  // the queue is delivered before a dump.
  EXPECT_EQ(Times(), (std::vector<milliseconds>{
                         milliseconds(0), milliseconds(800), milliseconds(2400), milliseconds(3200),
                         milliseconds(4800), milliseconds(8000), milliseconds(8000)}));
  EXPECT_EQ(Descriptions().back(), "b");
  EXPECT_EQ(transport_.posts.back().counters.dumps_total, 0);
}

TEST_F(StatsUploadQueueTest, UnopenedTransportFailsWithoutCountingAttempts) {
  transport_.Close();
  queue_->SetTrafficAllowed(true);
  Send("lost");
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_TRUE(transport_.posts.empty());

  transport_.Open();
  Send("sent");
  runner_->RunUntilIdle();
  ASSERT_EQ(transport_.posts.size(), 1u);
  EXPECT_EQ(transport_.posts[0].counters.send_attempts_total, 0);
  EXPECT_EQ(transport_.posts[0].counters.dumps_total, 1);
  EXPECT_EQ(transport_.posts[0].counters.dumped_messages_total, 1);
}

TEST_F(StatsUploadQueueTest, FinishingWithoutTrafficDropsTheQueueUncounted) {
  Send("a");
  queue_->Finish();
  runner_->RunUntilIdle();
  queue_->WaitUntilIdle();  // returns: nothing is left
  queue_->SetTrafficAllowed(true);
  Send("b");
  runner_->RunUntilIdle();
  ASSERT_EQ(transport_.posts.size(), 1u);
  EXPECT_EQ(transport_.posts[0].description, "b");
  EXPECT_EQ(transport_.posts[0].counters.dumps_total, 0);
  EXPECT_EQ(transport_.posts[0].counters.dumped_messages_total, 0);
}

TEST(ComputeRetryDelayTest, DoublesFrom400Milliseconds) {
  EXPECT_EQ(ComputeRetryDelay(0), milliseconds(400));
  EXPECT_EQ(ComputeRetryDelay(4), milliseconds(6400));
  EXPECT_EQ(ComputeRetryDelay(2000), base::TimeDelta::max());
}

}  // namespace
}  // namespace installer
