// The one schema of every statistics message, "tarna_desktop_installer",
// built in code and kept for the life of the process. Its field order, types
// and enum symbol order fix the bytes the collector receives. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_INSTALLER_EVENT_SCHEMA_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_INSTALLER_EVENT_SCHEMA_H_

#include <cstdint>

#include "desktop/windows/installer/avro_stats/avro_schema.h"

namespace installer {

// Carried by every node; the root's id is written in front of each message.
inline constexpr int32_t kInstallerEventSchemaId = 290;

// A new schema tree, built bottom-up.
AvroSchemaRef BuildInstallerEventSchema();

// The process-wide schema, built on first use and never changed.
AvroSchemaRef GetInstallerEventSchema();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_INSTALLER_EVENT_SCHEMA_H_
