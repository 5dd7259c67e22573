// Sets up the process's statistics sender at start-up, on the main thread:
// a backend sends nothing (its front end reports for it); a front end sends
// to the collector, or to the local test server with --test-avro-srv.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_START_STATISTICS_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_START_STATISTICS_H_

namespace installer {

void StartStatistics(bool is_backend);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_START_STATISTICS_H_
