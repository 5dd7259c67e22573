// The statistics events of the installer, and how to record one:
//
//   RecordStatsEvent<ErrorEvent>("Fetcher error", kStatsLevelDefault);
//
// Every event is one instance of StatsEvent: its EventType symbol and its
// details, each a dotted path inside the `installer_event` record and the
// kind of value written there. The constructor takes the details in the
// order listed, then the verbosity level. Events may be recorded from any
// thread; the process-wide sender (avro_stats_sender_factory.h) takes them.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_EVENTS_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_EVENTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/windows/installer/avro_stats/fetch_record.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"
#include "desktop/windows/installer/avro_stats/stats_records.h"

namespace installer {

// The name of an enum symbol, written as the symbol's index; a name that the
// enum lacks leaves it on its first symbol.
struct EnumSymbol {
  EnumSymbol(std::string symbol) : name(std::move(symbol)) {}  // NOLINT: implicit, like a string.
  EnumSymbol(const char* symbol) : name(symbol) {}             // NOLINT: implicit, like a string.
  std::string name;
};

// The kinds of detail values.
using Text = std::string;
using Flag = bool;
using Number = int32_t;
using FetchRecords = std::vector<FetchRecord>;

// How each kind is written at `path` below `installer_event`.
void WriteStatsDetail(AvroDatum& installer_event, const char* path, const Text& value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path, const EnumSymbol& value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path, Flag value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path, Number value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path, const FetchRecords& value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path, const SettingsSummary& value);
void WriteStatsDetail(AvroDatum& installer_event, const char* path,
                      const PageTransitionDetails& value);

// A string literal as a template argument.
template <size_t N>
struct StatsName {
  constexpr StatsName(const char (&text)[N]) { std::copy_n(text, N, value); }  // NOLINT
  char value[N];
};

// One detail of an event: where it goes and what kind of value it is.
template <StatsName kPath, typename T>
struct Detail {
  using Type = T;
  static constexpr const char* path() { return kPath.value; }
};

template <StatsName kSymbol, typename... Details>
class StatsEvent final : public StatsMessage {
 public:
  explicit StatsEvent(typename Details::Type... values, int verbosity_level)
      : StatsMessage(kSymbol.value),
        values_(std::move(values)...),
        verbosity_level_(verbosity_level) {}

  std::string GetEventType() const override { return kSymbol.value; }
  int GetVerbosityLevel() const override { return verbosity_level_; }

 private:
  void WriteDetails(AvroDatum& installer_event) const override {
    std::apply(
        [&](const auto&... value) {
          (WriteStatsDetail(installer_event, Details::path(), value), ...);
        },
        values_);
  }

  const std::tuple<typename Details::Type...> values_;
  const int verbosity_level_;
};

using AdditionalFileFetchedEvent =
    StatsEvent<"additional_file_fetched", Detail<"fetch_details", FetchRecords>>;
using AutoupdateFailedEvent =
    StatsEvent<"autoupdate_failed", Detail<"description", Text>,
               Detail<"fetch_details", FetchRecords>, Detail<"settings", SettingsSummary>,
               Detail<"version_information.version", Text>,
               Detail<"version_information.stream", Text>>;
using ChecksumVerifiedEvent = StatsEvent<"checksum_verified">;
// The architecture is "x86" or "x64".
using ControllerLaunchedEvent =
    StatsEvent<"controller_launched", Detail<"controller_launched_details.payload_type", Text>,
               Detail<"controller_launched_details.tracking_data", Text>,
               Detail<"controller_launched_details.run_immediately", Flag>,
               Detail<"controller_launched_details.autoupdate", Flag>,
               Detail<"controller_launched_details.silent", Flag>,
               Detail<"controller_launched_details.command_line", Text>,
               Detail<"controller_launched_details.package_architecture", EnumSymbol>>;
using ControllerQuittingEvent = StatsEvent<"controller_quitting", Detail<"result", Flag>>;
using ErrorEvent = StatsEvent<"error", Detail<"description", Text>>;
using FetchingAdditionalFileEvent =
    StatsEvent<"fetching_additional_file", Detail<"description", Text>>;
using FetchingDownloadUrlEvent = StatsEvent<"fetching_download_url">;
using FetchingPrimaryPackageEvent =
    StatsEvent<"fetching_primary_package", Detail<"description", Text>,
               Detail<"fetch_details", FetchRecords>>;
using InitialSettingsGatheredEvent =
    StatsEvent<"initial_settings_gathered", Detail<"settings", SettingsSummary>>;
// Counter 1: cancelled from the window; 2: switched to the full package.
using InstallationCancelledEvent = StatsEvent<"installation_cancelled", Detail<"counter", Number>>;
using InstallerStepFinishedEvent =
    StatsEvent<"installer_step_finished", Detail<"description", Text>, Detail<"counter", Number>>;
using InstallerStepStartingEvent =
    StatsEvent<"installer_step_starting", Detail<"description", Text>>;
using PackageFetcherLocalErrorEvent =
    StatsEvent<"package_fetcher_local_error", Detail<"description", Text>>;
using PackageFetcherNetworkErrorEvent =
    StatsEvent<"package_fetcher_network_error", Detail<"description", Text>,
               Detail<"fetch_details", FetchRecords>>;
using PackageReadyEvent = StatsEvent<"package_ready">;
using PageTransitionEvent =
    StatsEvent<"page_transition", Detail<"page_transitions", PageTransitionDetails>>;
using PrimaryPackageFetchedEvent =
    StatsEvent<"primary_package_fetched", Detail<"fetch_details", FetchRecords>>;
using SettingsAcceptedEvent = StatsEvent<"settings_accepted", Detail<"settings", SettingsSummary>>;
using SignatureVerifiedEvent = StatsEvent<"signature_verified">;
// The description names the status file that was read.
using StatusParsedEvent = StatsEvent<"status_parsed", Detail<"description", Text>>;
using VersionVerifiedEvent =
    StatsEvent<"version_verified", Detail<"version_information.version", Text>,
               Detail<"version_information.stream", Text>>;

// Hands `event` to the process-wide sender.
void RecordStatsEvent(std::unique_ptr<StatsMessage> event);

template <typename Event, typename... Args>
void RecordStatsEvent(Args&&... args) {
  RecordStatsEvent(std::make_unique<Event>(std::forward<Args>(args)...));
}

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_EVENTS_H_
