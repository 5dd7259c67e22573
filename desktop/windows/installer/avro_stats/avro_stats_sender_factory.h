// The process-wide statistics sender: installed once at start-up (the front
// end's real sender, or the do-nothing sender in a backend), then used from
// any thread through GetAvroStatsSender.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_FACTORY_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_FACTORY_H_

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/windows/installer/avro_stats/avro_stats_sender.h"

namespace installer {

class StatsSerializer;

// Where the front end posts statistics.
inline constexpr int kProductionStatsEndpoint = 0;  // the collector, HTTPS
inline constexpr int kTestStatsEndpoint = 1;        // 127.0.0.1:9000, plain HTTP
inline constexpr char kTestStatsHost[] = "127.0.0.1";
inline constexpr uint16_t kTestStatsPort = 9000;
inline constexpr uint16_t kProductionStatsPort = 443;
inline constexpr char kStatsPath[] = "/v1/binary";

// Installs a sender for `endpoint`, destroying (and so draining) the one it
// replaces. Any other endpoint installs nothing.
void InitializeAvroStatsSender(std::unique_ptr<StatsSerializer> serializer, int endpoint,
                               int verbosity_limit);
// Installs the sender that drops every event.
void DisableAvroStatsSender();
// Never null: until a sender is installed, one that drops every event.
AvroStatsSender* GetAvroStatsSender();

std::unique_ptr<AvroStatsSender> MakeAvroStatsSender(std::unique_ptr<StatsSerializer> serializer,
                                                     const std::string& host, uint16_t port,
                                                     const std::string& path, int endpoint,
                                                     int verbosity_limit);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_FACTORY_H_
