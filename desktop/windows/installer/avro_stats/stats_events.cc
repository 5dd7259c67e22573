#include "desktop/windows/installer/avro_stats/stats_events.h"

#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"

namespace installer {

void WriteStatsDetail(AvroDatum& installer_event, const char* path, const Text& value) {
  if (AvroDatum* node = ResolveStatsPath(installer_event, path)) node->SetString(value);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path, const EnumSymbol& value) {
  if (AvroDatum* node = ResolveStatsPath(installer_event, path)) node->SetEnumSymbol(value.name);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path, Flag value) {
  if (AvroDatum* node = ResolveStatsPath(installer_event, path)) node->SetBool(value);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path, Number value) {
  if (AvroDatum* node = ResolveStatsPath(installer_event, path)) node->SetInt(value);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path, const FetchRecords& value) {
  WriteFetchRecords(installer_event, path, value);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path, const SettingsSummary& value) {
  WriteSettingsSummary(installer_event, path, value);
}

void WriteStatsDetail(AvroDatum& installer_event, const char* path,
                      const PageTransitionDetails& value) {
  WritePageTransitionDetails(installer_event, path, value);
}

void RecordStatsEvent(std::unique_ptr<StatsMessage> event) {
  GetAvroStatsSender()->SendAvroMessage(std::move(event));
}

}  // namespace installer
