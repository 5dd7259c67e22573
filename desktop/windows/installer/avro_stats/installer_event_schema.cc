#include "desktop/windows/installer/avro_stats/installer_event_schema.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/lazy_instance.h"

namespace installer {

namespace {

constexpr int32_t kId = kInstallerEventSchemaId;

// The symbols of EventType, in wire order.
const char* const kEventTypes[] = {
    "autoupdate_failed",
    "controller_launched",
    "controller_quitting",
    "installation_cancelled",
    "installer_step_starting",
    "installer_step_finished",
    "initial_settings_gathered",
    "settings_accepted",
    "status_parsed",
    "page_transition",
    "fetching_download_url",
    "fetching_primary_package",
    "primary_package_fetched",
    "checksum_verified",
    "version_verified",
    "signature_verified",
    "unpacked",
    "fetching_additional_file",
    "additional_file_fetched",
    "package_ready",
    "error",
    "package_fetcher_local_error",
    "package_fetcher_network_error",
    "generic",
};

// Every optional field is [null, T], each with nodes of its own.
AvroSchemaRef Optional(AvroSchemaRef type) {
  return MakeUnion(kId, {MakeNull(kId), std::move(type)});
}

AvroSchemaRef OptionalString() { return Optional(MakeString(kId)); }
AvroSchemaRef OptionalInt() { return Optional(MakeInt(kId)); }
AvroSchemaRef OptionalLong() { return Optional(MakeLong(kId)); }
AvroSchemaRef OptionalBoolean() { return Optional(MakeBoolean(kId)); }

AvroSchemaRef Record(const char* name, std::vector<AvroField> fields) {
  return MakeRecord(kId, "", name, std::move(fields));
}

// A record whose fields are all optional strings.
AvroSchemaRef StringsRecord(const char* name, std::vector<const char*> field_names) {
  std::vector<AvroField> fields;
  for (const char* field : field_names) fields.push_back({field, OptionalString()});
  return Record(name, std::move(fields));
}

AvroSchemaRef SubmissionServerMetadata() {
  return Record("TSPSubmissionServerMetadata",
                {{"ReceivedTimestamp", OptionalLong()},
                 {"RemoteIPAddr", OptionalString()},
                 {"RemoteGeoCountry", OptionalString()},
                 {"Forwarded", Optional(MakeArray(kId, MakeString(kId)))},
                 {"ForwardedGeoCountry", OptionalString()},
                 {"ReceivingNode", OptionalString()},
                 {"WriteKeyTags", Optional(MakeMap(kId, MakeString(kId)))},
                 {"IncomingAvroDatumSize", OptionalInt()}});
}

AvroSchemaRef Context() {
  return Record(
      "context",
      {{"application", Optional(StringsRecord("application", {"name", "version", "stream"}))},
       {"campaign", Optional(StringsRecord("campaign", {"name", "source", "medium"}))},
       {"custom_campaign", Optional(MakeMap(kId, MakeString(kId)))},
       {"ipv6address", OptionalString()},
       {"locale", OptionalString()},
       {"osname", OptionalString()},
       {"osversion", OptionalString()},
       {"referrer", Optional(StringsRecord("referrer", {"type", "name", "url", "link"}))}});
}

AvroSchemaRef ControllerLaunchedDetails() {
  return Record(
      "controller_launched_details",
      {{"payload_type", MakeString(kId)},
       {"tracking_data", MakeString(kId)},
       {"run_immediately", MakeBoolean(kId)},
       {"autoupdate", MakeBoolean(kId)},
       {"silent", MakeBoolean(kId)},
       {"command_line", MakeString(kId)},
       {"package_architecture", MakeEnum(kId, "", "PackageArchitecture", {"x86", "x64"})}});
}

AvroSchemaRef Settings() {
  return Record("settings", {{"make_default", MakeBoolean(kId)},
                             {"using_default_installation_folder", MakeBoolean(kId)},
                             {"installation_mode", MakeInt(kId)},
                             {"installation_operation", MakeInt(kId)},
                             {"using_privileged_installation_folder", MakeBoolean(kId)},
                             {"folder_tracking_data", MakeString(kId)}});
}

AvroSchemaRef PageTransitions() {
  std::vector<AvroField> fields = {{"page_type", MakeInt(kId)}};
  for (const char* counter : {"changed_make_default_browser_counter", "changed_import_data_counter",
                              "changed_enable_stats_counter", "changed_delete_profile_counter",
                              "changed_install_mode_counter", "changed_language_counter",
                              "changed_install_path_counter", "edited_install_path_counter"}) {
    fields.push_back({counter, OptionalInt()});
  }
  for (const char* text : {"navigation_action", "failure_reason", "error_displayed"})
    fields.push_back({text, OptionalString()});
  return Record("page_transitions", std::move(fields));
}

AvroSchemaRef FetchStatisticsItem() {
  return Record("fetch_statistics_array_item", {{"chunk_start", OptionalLong()},
                                                {"chunk_number", OptionalInt()},
                                                {"ip", OptionalString()},
                                                {"redirected_url", OptionalString()},
                                                {"headers", MakeMap(kId, MakeString(kId))},
                                                {"wininet_error", OptionalInt()},
                                                {"http_status", OptionalInt()},
                                                {"retry_count", OptionalInt()},
                                                {"chunk_end", OptionalLong()},
                                                {"chunk_end_time", OptionalLong()},
                                                {"response_too_long", OptionalLong()},
                                                {"proxy_login_needed", OptionalBoolean()},
                                                {"proxy_login_result", OptionalInt()},
                                                {"null_request_context", OptionalBoolean()}});
}

AvroSchemaRef DiagnosticData() {
  std::vector<AvroField> fields;
  for (const char* counter : {"dumped_messages_total", "dumps_total", "messages_total",
                              "send_attempts_total", "successfully_sent_total"}) {
    fields.push_back({counter, MakeInt(kId)});
  }
  return Record("diagnostic_data", std::move(fields));
}

AvroSchemaRef InstallerEvent() {
  std::vector<std::string> event_types(std::begin(kEventTypes), std::end(kEventTypes));
  return Record("installer_event",
                {{"event_type", MakeEnum(kId, "", "EventType", std::move(event_types))},
                 {"description", OptionalString()},
                 {"result", OptionalBoolean()},
                 {"counter", OptionalInt()},
                 {"message_session_id", MakeInt(kId)},
                 {"controller_launched_details", Optional(ControllerLaunchedDetails())},
                 {"settings", Optional(Settings())},
                 {"page_transitions", Optional(PageTransitions())},
                 {"fetch_details", Optional(MakeArray(kId, FetchStatisticsItem()))},
                 {"version_information",
                  Optional(Record("version_information",
                                  {{"version", MakeString(kId)}, {"stream", MakeString(kId)}}))},
                 {"diagnostic_data", DiagnosticData()}});
}

// Never destroyed: a message may still be serialized while the process's
// at-exit work runs (the sender drains its queue then).
struct SchemaHolder {
  std::mutex lock;
  AvroSchemaRef schema;
};
base::LazyInstance<SchemaHolder>::Leaky g_schema;

}  // namespace

AvroSchemaRef BuildInstallerEventSchema() {
  return Record("tarna_desktop_installer",
                {{"TSPMessageUUID", OptionalString()},
                 {"TSPSubmissionServerMetadata", Optional(SubmissionServerMetadata())},
                 {"EventTimestamp", MakeLong(kId)},
                 {"SentTimestamp", MakeLong(kId)},
                 {"UTCOffset", MakeInt(kId)},
                 {"context", Optional(Context())},
                 {"identifiers",
                  Optional(StringsRecord("identifiers", {"network_installer_id", "session_guid"}))},
                 {"installer_event", Optional(InstallerEvent())}});
}

AvroSchemaRef GetInstallerEventSchema() {
  SchemaHolder& holder = g_schema.Get();
  std::lock_guard<std::mutex> guard(holder.lock);
  if (!holder.schema) holder.schema = BuildInstallerEventSchema();
  return holder.schema;
}

}  // namespace installer
