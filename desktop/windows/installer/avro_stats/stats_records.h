// The detail records that statistics events carry, and the writers that put
// each into a message's value tree at a dotted path. Plain copyable values,
// owned by whoever holds them; writers run on the thread that owns the tree.
// A writer leaves an absent optional value out, so its union stays null.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_RECORDS_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_RECORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/avro_stats/fetch_record.h"

namespace installer {

class AvroDatum;

// The marketing campaign of the run, from the tracking data.
struct Campaign {
  std::optional<std::string> name;
  std::optional<std::string> source;
  std::optional<std::string> medium;
};

// The settings the user chose (or the run was given).
struct SettingsSummary {
  bool make_default = false;
  bool using_default_installation_folder = false;
  bool using_privileged_installation_folder = false;
  int32_t installation_mode = 0;
  int32_t installation_operation = 0;
  std::string folder_tracking_data;
};

// One page change of the installer window and what the user did there.
struct PageTransitionDetails {
  std::optional<int32_t> page_type;
  std::optional<int32_t> changed_make_default_browser_counter;
  std::optional<int32_t> changed_import_data_counter;
  std::optional<int32_t> changed_enable_stats_counter;
  std::optional<int32_t> changed_delete_profile_counter;
  std::optional<int32_t> changed_install_mode_counter;
  std::optional<int32_t> changed_language_counter;
  std::optional<int32_t> changed_install_path_counter;
  std::optional<int32_t> edited_install_path_counter;
  std::optional<std::string> navigation_action;
  std::optional<std::string> failure_reason;
  std::optional<std::string> error_displayed;
};

// The sender's counters at one send attempt, which every message reports.
struct SenderCounters {
  int32_t dumped_messages_total = 0;
  int32_t dumps_total = 0;
  int32_t messages_total = 0;
  int32_t send_attempts_total = 0;
  int32_t successfully_sent_total = 0;
};

// `AvroDatum::FindPath`, logging a path that the schema lacks (a fault of
// ours that the tests catch; the message still goes out without the value).
AvroDatum* ResolveStatsPath(AvroDatum& start, std::string_view path);

// Each resolves `path` from `start` (making every optional record on the way
// present, even when nothing is written below it) and writes the record there.
void WriteDiagnosticData(AvroDatum& start, std::string_view path, const SenderCounters& counters);
void WriteCampaign(AvroDatum& start, std::string_view path, const Campaign& campaign);
void WriteSettingsSummary(AvroDatum& start, std::string_view path, const SettingsSummary& settings);
void WritePageTransitionDetails(AvroDatum& start, std::string_view path,
                                const PageTransitionDetails& details);
// The array becomes present even when `records` is empty.
void WriteFetchRecords(AvroDatum& start, std::string_view path,
                       const std::vector<FetchRecord>& records);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_RECORDS_H_
