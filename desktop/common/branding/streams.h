// The release streams a build can belong to, by number and name. The number
// selects feature defaults; the name is what version probes and requests
// report. Constants; any thread.
#ifndef DESKTOP_COMMON_BRANDING_STREAMS_H_
#define DESKTOP_COMMON_BRANDING_STREAMS_H_

#include <string>

namespace branding {

enum Stream : int {
  kStreamVesper = 1,
  kStreamCrafter = 2,
  kStreamAhead = 3,
  kStreamSteady = 4,
};

// The stream of this build.
int GetChannel();
// Its name, for example "Steady".
std::string GetStreamName();
std::string GetCurrentStreamName();
// The name of stream |number|; the build's own name for an unknown number.
std::string GetStreamNameByNumber(int number);

}  // namespace branding

#endif  // DESKTOP_COMMON_BRANDING_STREAMS_H_
