// The parameters of a crash report beyond the client's own crash keys: when
// the crashed process started and crashed and when its program was
// installed, the machine's and the process's memory figures, and the
// product's build facts. Called on the thread that writes the report's dump.
#ifndef CRASH_REPORTER_REPORT_PARAMETERS_H_
#define CRASH_REPORTER_REPORT_PARAMETERS_H_

#include <windows.h>

#include <cstdint>

#include "crash_reporter/client_info_items.h"
#include "crash_reporter/parameters_map.h"

namespace tarna {

// The report of a crashed client: its crash keys that have a value (but not
// its "crash_guid", and with "ptime", its uptime in milliseconds, used for
// the times rather than reported), then what the reporter adds. |process| may be null; the
// figures that need it are then left out or taken from the present.
void CollectParametersForClient(HANDLE process, const ClientInfoItems& items,
                                ParametersMap* parameters);

}  // namespace tarna

namespace crash_reporter {

// The report of a crashed crash reporter, with process id |pid|.
tarna::ParametersMap CollectSelfReportParameters(uint32_t pid);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_REPORT_PARAMETERS_H_
