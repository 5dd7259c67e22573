// Turns one statistics event into the bytes the sender posts: a fresh tree
// of the installer schema with the event's envelope and details, the fields
// every message of the run shares, and the sender's counters, framed with
// the schema id. Made on the main thread, then used on the sender's network
// thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_SERIALIZER_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_SERIALIZER_H_

#include <string>

#include "desktop/windows/installer/avro_stats/stats_records.h"

namespace installer {

class StatsMessage;

class StatsSerializer {
 public:
  StatsSerializer(std::string session_guid, std::string network_installer_id, std::string version,
                  std::string stream, Campaign campaign);
  StatsSerializer(const StatsSerializer&) = delete;
  StatsSerializer& operator=(const StatsSerializer&) = delete;
  virtual ~StatsSerializer();

  // Called once per send attempt, so a retry carries that attempt's time
  // and counters.
  virtual std::string Serialize(const StatsMessage& message, const SenderCounters& counters) const;

 private:
  const std::string session_guid_;
  const std::string network_installer_id_;
  const std::string version_;
  const std::string stream_;
  const Campaign campaign_;
  const std::string os_version_;
};

// "major.minor.build.revision" of the running Windows, the revision being
// the update build revision (0 where Windows keeps none).
std::string GetStatsOsVersion();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_SERIALIZER_H_
