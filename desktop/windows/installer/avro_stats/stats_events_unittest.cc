#include "desktop/windows/installer/avro_stats/stats_events.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/guid.h"
#include "base/strings/string_split.h"
#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/installer_event_schema.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"

namespace installer {
namespace {

constexpr int kLevel = kStatsLevelDefault;

FetchRecords SampleFetchRecords() {
  FetchRecord record;
  record.http_status = 206;
  record.chunk_start = 1 << 20;
  record.headers = {{"ETag", "\"v1\""}, {"Content-Type", "application/x-7z-compressed"}};
  return {record, FetchRecord()};
}

SettingsSummary SampleSettings() {
  return {.make_default = true,
          .using_default_installation_folder = false,
          .using_privileged_installation_folder = true,
          .installation_mode = 2,
          .installation_operation = 3,
          .folder_tracking_data = "folder"};
}

PageTransitionDetails SamplePageChange() {
  PageTransitionDetails details;
  details.page_type = 4;
  details.changed_language_counter = 2;
  details.navigation_action = "next";
  return details;
}

struct EventCase {
  std::function<std::unique_ptr<StatsMessage>()> make;
  const char* symbol;
  // The optional fields of installer_event that the event makes present.
  std::set<std::string> present;
};

std::vector<EventCase> EveryEvent() {
  return {
      {[] { return std::make_unique<AdditionalFileFetchedEvent>(SampleFetchRecords(), kLevel); },
       "additional_file_fetched",
       {"fetch_details"}},
      {[] {
         return std::make_unique<AutoupdateFailedEvent>("no update", SampleFetchRecords(),
                                                        SampleSettings(), "52.0.1.2", "Steady",
                                                        kStatsLevelEssential);
       },
       "autoupdate_failed",
       {"description", "fetch_details", "settings", "version_information"}},
      {[] { return std::make_unique<ChecksumVerifiedEvent>(kLevel); }, "checksum_verified", {}},
      {[] {
         return std::make_unique<ControllerLaunchedEvent>("tracking", "data", true, false, true,
                                                          "setup.exe --silent", "x64", kLevel);
       },
       "controller_launched",
       {"controller_launched_details"}},
      {[] { return std::make_unique<ControllerQuittingEvent>(true, kLevel); },
       "controller_quitting",
       {"result"}},
      {[] { return std::make_unique<ErrorEvent>("Fetcher error", kLevel); },
       "error",
       {"description"}},
      {[] { return std::make_unique<FetchingAdditionalFileEvent>("pack", kLevel); },
       "fetching_additional_file",
       {"description"}},
      {[] { return std::make_unique<FetchingDownloadUrlEvent>(kLevel); },
       "fetching_download_url",
       {}},
      {[] {
         return std::make_unique<FetchingPrimaryPackageEvent>("package", SampleFetchRecords(),
                                                              kLevel);
       },
       "fetching_primary_package",
       {"description", "fetch_details"}},
      {[] { return std::make_unique<InitialSettingsGatheredEvent>(SampleSettings(), kLevel); },
       "initial_settings_gathered",
       {"settings"}},
      {[] { return std::make_unique<InstallationCancelledEvent>(2, kLevel); },
       "installation_cancelled",
       {"counter"}},
      {[] { return std::make_unique<InstallerStepFinishedEvent>("copy", 3, kLevel); },
       "installer_step_finished",
       {"description", "counter"}},
      {[] { return std::make_unique<InstallerStepStartingEvent>("copy", kLevel); },
       "installer_step_starting",
       {"description"}},
      {[] { return std::make_unique<PackageFetcherLocalErrorEvent>("disk full", kLevel); },
       "package_fetcher_local_error",
       {"description"}},
      {[] {
         return std::make_unique<PackageFetcherNetworkErrorEvent>("reset", SampleFetchRecords(),
                                                                  kLevel);
       },
       "package_fetcher_network_error",
       {"description", "fetch_details"}},
      {[] { return std::make_unique<PackageReadyEvent>(kLevel); }, "package_ready", {}},
      {[] { return std::make_unique<PageTransitionEvent>(SamplePageChange(), kLevel); },
       "page_transition",
       {"page_transitions"}},
      {[] { return std::make_unique<PrimaryPackageFetchedEvent>(SampleFetchRecords(), kLevel); },
       "primary_package_fetched",
       {"fetch_details"}},
      {[] { return std::make_unique<SettingsAcceptedEvent>(SampleSettings(), kLevel); },
       "settings_accepted",
       {"settings"}},
      {[] { return std::make_unique<SignatureVerifiedEvent>(kLevel); }, "signature_verified", {}},
      {[] { return std::make_unique<StatusParsedEvent>("installation_status.json", kLevel); },
       "status_parsed",
       {"description"}},
      {[] { return std::make_unique<VersionVerifiedEvent>("52.0.1.2", "Steady", kLevel); },
       "version_verified",
       {"version_information"}},
  };
}

// The message as the collector sees it: serialized, then decoded.
std::unique_ptr<AvroDatum> RoundTrip(const StatsMessage& message,
                                     const SenderCounters& counters = {}) {
  StatsSerializer serializer("session", "installer-id", "52.0.1.2", "Steady", Campaign());
  const std::string bytes = serializer.Serialize(message, counters);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x00\x00\x00\x01\x22", 5));
  return AvroCodec().Decode(GetInstallerEventSchema(), std::string_view(bytes).substr(5));
}

AvroDatum* Field(AvroDatum& record, const char* name) { return record.GetChild(name); }

// The value branch of an optional field, or null while it is absent.
AvroDatum* Present(AvroDatum& record, const char* name) {
  AvroDatum* field = record.GetChild(name);
  return field->GetSelectedBranchIndex() == 1 ? field->GetSelectedBranch() : nullptr;
}

TEST(StatsEventsTest, EveryEventWritesItsTypeAndOnlyItsFields) {
  const std::vector<EventCase> events = EveryEvent();
  ASSERT_EQ(events.size(), 22u);
  std::set<std::string> symbols;
  for (const EventCase& test : events) {
    SCOPED_TRACE(test.symbol);
    std::unique_ptr<StatsMessage> event = test.make();
    EXPECT_EQ(event->GetEventType(), test.symbol);
    symbols.insert(event->GetEventType());

    auto root = RoundTrip(*event);
    ASSERT_TRUE(root);
    AvroDatum* installer_event = Present(*root, "installer_event");
    ASSERT_TRUE(installer_event);
    AvroDatum* event_type = Field(*installer_event, "event_type");
    ASSERT_GE(event_type->schema().FindSymbol(test.symbol), 0) << "not an EventType symbol";
    EXPECT_EQ(event_type->GetEnumIndex(),
              static_cast<uint32_t>(event_type->schema().FindSymbol(test.symbol)));
    for (const AvroField& field : installer_event->schema().fields()) {
      if (field.node->type() != AvroType::kUnion) continue;
      EXPECT_EQ(Present(*installer_event, field.name.c_str()) != nullptr,
                test.present.count(field.name) == 1)
          << field.name;
    }
  }
  EXPECT_EQ(symbols.size(), events.size()) << "every event has a symbol of its own";
}

TEST(StatsEventsTest, ControllerLaunchedFillsAllSevenDetails) {
  auto root = RoundTrip(ControllerLaunchedEvent("tracking", "data", true, false, true,
                                                "setup.exe --silent", "x64", kLevel));
  ASSERT_TRUE(root);
  AvroDatum& details = *root->FindPath("installer_event.controller_launched_details");
  EXPECT_EQ(Field(details, "payload_type")->GetString(), "tracking");
  EXPECT_EQ(Field(details, "tracking_data")->GetString(), "data");
  EXPECT_TRUE(Field(details, "run_immediately")->GetBool());
  EXPECT_FALSE(Field(details, "autoupdate")->GetBool());
  EXPECT_TRUE(Field(details, "silent")->GetBool());
  EXPECT_EQ(Field(details, "command_line")->GetString(), "setup.exe --silent");
  EXPECT_EQ(Field(details, "package_architecture")->GetEnumIndex(), 1u);

  auto unknown = RoundTrip(ControllerLaunchedEvent("", "", false, false, false, "", "arm", kLevel));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->FindPath("installer_event.controller_launched_details.package_architecture")
                ->GetEnumIndex(),
            0u)
      << "an unknown architecture stays x86";
}

TEST(StatsEventsTest, DetailRecordsArriveWhole) {
  auto root = RoundTrip(AutoupdateFailedEvent("no update", {}, SampleSettings(), "52.0.1.2",
                                              "Steady", kStatsLevelEssential));
  ASSERT_TRUE(root);
  AvroDatum& event = *Present(*root, "installer_event");
  EXPECT_EQ(Present(event, "fetch_details")->GetArraySize(), 0u) << "present though empty";
  AvroDatum& settings = *Present(event, "settings");
  EXPECT_TRUE(Field(settings, "make_default")->GetBool());
  EXPECT_TRUE(Field(settings, "using_privileged_installation_folder")->GetBool());
  EXPECT_EQ(Field(settings, "installation_mode")->GetInt(), 2);
  EXPECT_EQ(Field(settings, "installation_operation")->GetInt(), 3);
  EXPECT_EQ(Field(settings, "folder_tracking_data")->GetString(), "folder");
  EXPECT_EQ(root->FindPath("installer_event.version_information.stream")->GetString(), "Steady");

  auto fetched = RoundTrip(PrimaryPackageFetchedEvent(SampleFetchRecords(), kLevel));
  ASSERT_TRUE(fetched);
  AvroDatum& records = *Present(*Present(*fetched, "installer_event"), "fetch_details");
  ASSERT_EQ(records.GetArraySize(), 2u);
  AvroDatum& first = *records.GetChild(size_t{0});
  EXPECT_EQ(Present(first, "http_status")->GetInt(), 206);
  EXPECT_EQ(Present(first, "chunk_start")->GetLong(), 1 << 20);
  EXPECT_FALSE(Present(first, "ip"));
  EXPECT_EQ(Field(first, "headers")->GetMapKeys(),
            (std::vector<std::string>{"Content-Type", "ETag"}));
  EXPECT_EQ(Field(first, "headers")->GetChild("ETag")->GetString(), "\"v1\"");
  EXPECT_EQ(Field(*records.GetChild(size_t{1}), "headers")->GetMapKeys().size(), 0u);

  auto page = RoundTrip(PageTransitionEvent(SamplePageChange(), kLevel));
  ASSERT_TRUE(page);
  AvroDatum& transitions = *page->FindPath("installer_event.page_transitions");
  EXPECT_EQ(Field(transitions, "page_type")->GetInt(), 4);
  EXPECT_EQ(Present(transitions, "changed_language_counter")->GetInt(), 2);
  EXPECT_FALSE(Present(transitions, "changed_import_data_counter"));
  EXPECT_EQ(Present(transitions, "navigation_action")->GetString(), "next");
}

TEST(StatsSerializerTest, EveryMessageCarriesTheRunsFields) {
  Campaign campaign;
  campaign.source = "newsletter";
  StatsSerializer serializer("session", "installer-id", "52.0.1.2", "Steady", campaign);
  PackageReadyEvent first(kLevel);
  PackageReadyEvent second(kLevel);
  EXPECT_EQ(second.sequence_number(), first.sequence_number() + 1);
  EXPECT_TRUE(base::IsValidGUID(first.message_uuid()));

  const SenderCounters counters = {.dumped_messages_total = 1,
                                   .dumps_total = 2,
                                   .messages_total = 3,
                                   .send_attempts_total = 4,
                                   .successfully_sent_total = 5};
  const std::string bytes = serializer.Serialize(first, counters);
  auto root = AvroCodec().Decode(GetInstallerEventSchema(), std::string_view(bytes).substr(5));
  ASSERT_TRUE(root);
  EXPECT_EQ(Present(*root, "TSPMessageUUID")->GetString(), first.message_uuid());
  EXPECT_FALSE(Present(*root, "TSPSubmissionServerMetadata"));
  EXPECT_GT(Field(*root, "EventTimestamp")->GetLong(), 1'500'000'000'000);
  EXPECT_GE(Field(*root, "SentTimestamp")->GetLong(), Field(*root, "EventTimestamp")->GetLong());
  EXPECT_EQ(Field(*root, "UTCOffset")->GetInt(), 0);

  AvroDatum& identifiers = *Present(*root, "identifiers");
  EXPECT_EQ(Present(identifiers, "session_guid")->GetString(), "session");
  EXPECT_EQ(Present(identifiers, "network_installer_id")->GetString(), "installer-id");

  AvroDatum& context = *Present(*root, "context");
  AvroDatum& application = *Present(context, "application");
  EXPECT_FALSE(Present(application, "name"));
  EXPECT_EQ(Present(application, "version")->GetString(), "52.0.1.2");
  EXPECT_EQ(Present(application, "stream")->GetString(), "Steady");
  AvroDatum& campaign_node = *Present(context, "campaign");
  EXPECT_FALSE(Present(campaign_node, "name"));
  EXPECT_EQ(Present(campaign_node, "source")->GetString(), "newsletter");
  EXPECT_FALSE(Present(campaign_node, "medium"));
  for (const char* absent : {"custom_campaign", "ipv6address", "locale", "referrer"})
    EXPECT_FALSE(Present(context, absent)) << absent;
  EXPECT_EQ(Present(context, "osname")->GetString(), "Windows");
  const std::string os_version = Present(context, "osversion")->GetString();
  EXPECT_EQ(
      base::SplitString(os_version, ".", base::WhitespaceHandling::kKeep, base::SplitResult::kAll)
          .size(),
      4u)
      << os_version;

  AvroDatum& event = *Present(*root, "installer_event");
  EXPECT_EQ(Field(event, "message_session_id")->GetInt(), first.sequence_number());
  AvroDatum& diagnostic_data = *Field(event, "diagnostic_data");
  EXPECT_EQ(Field(diagnostic_data, "dumped_messages_total")->GetInt(), 1);
  EXPECT_EQ(Field(diagnostic_data, "dumps_total")->GetInt(), 2);
  EXPECT_EQ(Field(diagnostic_data, "messages_total")->GetInt(), 3);
  EXPECT_EQ(Field(diagnostic_data, "send_attempts_total")->GetInt(), 4);
  EXPECT_EQ(Field(diagnostic_data, "successfully_sent_total")->GetInt(), 5);
}

TEST(StatsSerializerTest, RetriedMessageDiffersOnlyInSentTimeAndCounters) {
  ErrorEvent event("Fetcher error", kLevel);
  auto once = RoundTrip(event, {.send_attempts_total = 1});
  ::Sleep(20);  // Timestamps have millisecond resolution.
  auto again = RoundTrip(event, {.send_attempts_total = 1});
  ASSERT_TRUE(once && again);
  EXPECT_FALSE(once->Equals(*again)) << "the sent time moved";
  Field(*again, "SentTimestamp")->SetLong(Field(*once, "SentTimestamp")->GetLong());
  EXPECT_TRUE(once->Equals(*again));
}

}  // namespace
}  // namespace installer
