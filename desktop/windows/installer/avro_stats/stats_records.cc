#include "desktop/windows/installer/avro_stats/stats_records.h"

#include "base/logging.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"

namespace installer {

namespace {

void Set(AvroDatum& node, const char* name, bool value) {
  if (AvroDatum* field = ResolveStatsPath(node, name)) field->SetBool(value);
}
void Set(AvroDatum& node, const char* name, int32_t value) {
  if (AvroDatum* field = ResolveStatsPath(node, name)) field->SetInt(value);
}
void Set(AvroDatum& node, const char* name, int64_t value) {
  if (AvroDatum* field = ResolveStatsPath(node, name)) field->SetLong(value);
}
void Set(AvroDatum& node, const char* name, const std::string& value) {
  if (AvroDatum* field = ResolveStatsPath(node, name)) field->SetString(value);
}

template <typename T>
void SetIfPresent(AvroDatum& node, const char* name, const std::optional<T>& value) {
  if (value) Set(node, name, *value);
}

}  // namespace

AvroDatum* ResolveStatsPath(AvroDatum& start, std::string_view path) {
  AvroDatum* node = start.FindPath(path);
  LOG_IF(ERROR, !node) << "Statistics field missing from the schema: " << path;
  return node;
}

void WriteDiagnosticData(AvroDatum& start, std::string_view path, const SenderCounters& counters) {
  AvroDatum* found = ResolveStatsPath(start, path);
  if (!found) return;
  AvroDatum& node = *found;
  Set(node, "dumped_messages_total", counters.dumped_messages_total);
  Set(node, "dumps_total", counters.dumps_total);
  Set(node, "messages_total", counters.messages_total);
  Set(node, "send_attempts_total", counters.send_attempts_total);
  Set(node, "successfully_sent_total", counters.successfully_sent_total);
}

void WriteCampaign(AvroDatum& start, std::string_view path, const Campaign& campaign) {
  AvroDatum* found = ResolveStatsPath(start, path);
  if (!found) return;
  AvroDatum& node = *found;
  SetIfPresent(node, "name", campaign.name);
  SetIfPresent(node, "source", campaign.source);
  SetIfPresent(node, "medium", campaign.medium);
}

void WriteSettingsSummary(AvroDatum& start, std::string_view path,
                          const SettingsSummary& settings) {
  AvroDatum* found = ResolveStatsPath(start, path);
  if (!found) return;
  AvroDatum& node = *found;
  Set(node, "make_default", settings.make_default);
  Set(node, "using_default_installation_folder", settings.using_default_installation_folder);
  Set(node, "using_privileged_installation_folder", settings.using_privileged_installation_folder);
  Set(node, "installation_mode", settings.installation_mode);
  Set(node, "installation_operation", settings.installation_operation);
  Set(node, "folder_tracking_data", settings.folder_tracking_data);
}

void WritePageTransitionDetails(AvroDatum& start, std::string_view path,
                                const PageTransitionDetails& details) {
  AvroDatum* found = ResolveStatsPath(start, path);
  if (!found) return;
  AvroDatum& node = *found;
  SetIfPresent(node, "page_type", details.page_type);
  SetIfPresent(node, "changed_make_default_browser_counter",
               details.changed_make_default_browser_counter);
  SetIfPresent(node, "changed_import_data_counter", details.changed_import_data_counter);
  SetIfPresent(node, "changed_enable_stats_counter", details.changed_enable_stats_counter);
  SetIfPresent(node, "changed_delete_profile_counter", details.changed_delete_profile_counter);
  SetIfPresent(node, "changed_install_mode_counter", details.changed_install_mode_counter);
  SetIfPresent(node, "changed_language_counter", details.changed_language_counter);
  SetIfPresent(node, "changed_install_path_counter", details.changed_install_path_counter);
  SetIfPresent(node, "edited_install_path_counter", details.edited_install_path_counter);
  SetIfPresent(node, "navigation_action", details.navigation_action);
  SetIfPresent(node, "failure_reason", details.failure_reason);
  SetIfPresent(node, "error_displayed", details.error_displayed);
}

void WriteFetchRecords(AvroDatum& start, std::string_view path,
                       const std::vector<FetchRecord>& records) {
  AvroDatum* array = ResolveStatsPath(start, path);
  if (!array) return;
  for (const FetchRecord& record : records) {
    AvroDatum& item = *array->AppendItem();
    SetIfPresent(item, "chunk_start", record.chunk_start);
    SetIfPresent(item, "chunk_end", record.chunk_end);
    SetIfPresent(item, "chunk_number", record.chunk_number);
    SetIfPresent(item, "ip", record.ip);
    SetIfPresent(item, "redirected_url", record.redirected_url);
    if (AvroDatum* headers = ResolveStatsPath(item, "headers")) {
      for (const auto& [name, value] : record.headers)
        headers->GetOrAddMapEntry(name)->SetString(value);
    }
    SetIfPresent(item, "wininet_error", record.wininet_error);
    SetIfPresent(item, "http_status", record.http_status);
    SetIfPresent(item, "retry_count", record.retry_count);
    SetIfPresent(item, "chunk_end_time", record.chunk_end_time);
    SetIfPresent(item, "response_too_long", record.response_too_long);
    SetIfPresent(item, "proxy_login_needed", record.proxy_login_needed);
    SetIfPresent(item, "proxy_login_result", record.proxy_login_result);
    SetIfPresent(item, "null_request_context", record.null_request_context);
  }
}

}  // namespace installer
