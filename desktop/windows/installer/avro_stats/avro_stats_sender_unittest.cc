#include "desktop/windows/installer/avro_stats/avro_stats_sender_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/test/child_main.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"
#include "desktop/windows/installer/avro_stats/installer_event_schema.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"

namespace installer {
namespace {

// The event types and message counts that reached the collector; shared
// with the network thread.
struct Delivered {
  std::mutex lock;
  std::vector<std::string> event_types;
  std::vector<int> messages_totals;
};

class RecordingTransport : public StatsTransport {
 public:
  explicit RecordingTransport(std::shared_ptr<Delivered> delivered)
      : delivered_(std::move(delivered)) {}
  void Open() override {}
  bool IsOpen() const override { return true; }
  void Close() override {}
  bool Post(const std::string& body) override {
    auto root = AvroCodec().Decode(GetInstallerEventSchema(), std::string_view(body).substr(5));
    if (!root) return false;
    AvroDatum& event = *root->FindPath("installer_event");
    AvroDatum& type = *event.GetChild("event_type");
    std::lock_guard<std::mutex> guard(delivered_->lock);
    delivered_->event_types.push_back(type.schema().symbols()[type.GetEnumIndex()]);
    delivered_->messages_totals.push_back(
        event.FindPath("diagnostic_data.messages_total")->GetInt());
    return true;
  }

 private:
  const std::shared_ptr<Delivered> delivered_;
};

std::unique_ptr<StatsSerializer> MakeSerializer() {
  Campaign campaign;
  campaign.name = "spring";
  return std::make_unique<StatsSerializer>("3f2504e0-4f89-41d3-9a0c-0305e82c3301", "installer-uuid",
                                           "52.0.1.2", "Steady", campaign);
}

class AvroStatsSenderTest : public testing::Test {
 protected:
  std::unique_ptr<AvroStatsSenderImpl> MakeSender(int verbosity_limit) {
    return std::make_unique<AvroStatsSenderImpl>(
        std::make_unique<NetworkThread>(MakeSerializer(),
                                        std::make_unique<RecordingTransport>(delivered_)),
        verbosity_limit);
  }

  // Shuts `sender` down and waits for its reply.
  void ShutDown(AvroStatsSender& sender) {
    base::RunLoop run_loop;
    sender.SendPendingAndShutdown(run_loop.QuitClosure());
    ASSERT_TRUE(base::test::RunLoopWithTimeout(run_loop));
  }

  base::test::ScopedTaskScheduler scheduler_;
  base::MessageLoop loop_;
  std::shared_ptr<Delivered> delivered_ = std::make_shared<Delivered>();
};

TEST_F(AvroStatsSenderTest, EventsAboveTheLimitAreDroppedUncounted) {
  auto sender = MakeSender(kStatsLevelEssential);
  sender->SendAvroMessage(std::make_unique<ErrorEvent>("too chatty", kStatsLevelDefault));
  sender->SendAvroMessage(std::make_unique<AutoupdateFailedEvent>(
      "no update", FetchRecords(), SettingsSummary(), "52.0.1.2", "Steady", kStatsLevelEssential));
  sender->SetTrafficAllowed(true);
  ShutDown(*sender);
  EXPECT_EQ(delivered_->event_types, std::vector<std::string>{"autoupdate_failed"});
  EXPECT_EQ(delivered_->messages_totals, std::vector<int>{1});

  // Finished: later events are dropped and a second shutdown still replies.
  sender->SendAvroMessage(std::make_unique<PackageReadyEvent>(kStatsLevelEssential));
  ShutDown(*sender);
  EXPECT_EQ(delivered_->event_types.size(), 1u);
}

TEST_F(AvroStatsSenderTest, DestroyingTheSenderDrainsItsQueue) {
  auto sender = MakeSender(kStatsLevelDefault);
  for (int i = 0; i < 3; ++i)
    sender->SendAvroMessage(
        std::make_unique<InstallerStepStartingEvent>("step", kStatsLevelDefault));
  // Allowed after the three were counted, so that each reports all three.
  sender->SetTrafficAllowed(true);
  sender.reset();
  EXPECT_EQ(delivered_->messages_totals, (std::vector<int>{3, 3, 3}));
}

TEST_F(AvroStatsSenderTest, NullSenderRepliesLaterAndSendsNothing) {
  AvroStatsSender* sender = GetAvroStatsSender();
  ASSERT_TRUE(sender);
  InitializeAvroStatsSender(MakeSerializer(), /*endpoint=*/2, kStatsLevelDefault);
  EXPECT_EQ(GetAvroStatsSender(), sender) << "an unknown endpoint installs nothing";

  sender->SendAvroMessage(std::make_unique<PackageReadyEvent>(kStatsLevelDefault));
  bool done = false;
  base::RunLoop run_loop;
  sender->SendPendingAndShutdown([&] {
    done = true;
    run_loop.Quit();
  });
  EXPECT_FALSE(done) << "never inside the call";
  ASSERT_TRUE(base::test::RunLoopWithTimeout(run_loop));
  EXPECT_TRUE(done);
}

// Run by the end-to-end test as a child process, against a collector on
// 127.0.0.1:9000: one event of each kind of detail, through the sender the
// front end installs.
CHILD_MAIN(AvroStatsSendToTheTestCollector) {
  base::test::ScopedTaskScheduler scheduler;
  base::MessageLoop loop;
  InitializeAvroStatsSender(MakeSerializer(), kTestStatsEndpoint, kStatsLevelDefault);

  FetchRecord record;
  record.http_status = 206;
  record.chunk_start = 0;
  record.chunk_end = 1 << 20;
  record.headers = {{"ETag", "\"v1\""}, {"Content-Length", "1048576"}};
  PageTransitionDetails page;
  page.page_type = 2;
  page.changed_install_path_counter = 1;
  page.navigation_action = "next";
  const SettingsSummary settings = {.make_default = true,
                                    .installation_mode = 1,
                                    .installation_operation = 2,
                                    .folder_tracking_data = "default"};

  RecordStatsEvent<ControllerLaunchedEvent>("tracking", "{}", false, false, true, "setup.exe",
                                            "x64", kStatsLevelDefault);
  RecordStatsEvent<InitialSettingsGatheredEvent>(settings, kStatsLevelDefault);
  RecordStatsEvent<PageTransitionEvent>(page, kStatsLevelDefault);
  RecordStatsEvent<FetchingPrimaryPackageEvent>("package", FetchRecords{record, FetchRecord()},
                                                kStatsLevelDefault);
  RecordStatsEvent<VersionVerifiedEvent>("52.0.1.2", "Steady", kStatsLevelDefault);
  RecordStatsEvent<InstallerStepFinishedEvent>("copy", 7, kStatsLevelDefault);
  RecordStatsEvent<ControllerQuittingEvent>(true, kStatsLevelDefault);
  // Held until every event is queued, so that what the first post counts
  // does not depend on how fast the network thread is.
  GetAvroStatsSender()->SetTrafficAllowed(true);

  base::RunLoop run_loop;
  GetAvroStatsSender()->SendPendingAndShutdown(run_loop.QuitClosure());
  const bool delivered = base::test::RunLoopWithTimeout(run_loop, std::chrono::seconds(60));
  DisableAvroStatsSender();
  return delivered ? 0 : 1;
}

}  // namespace
}  // namespace installer
