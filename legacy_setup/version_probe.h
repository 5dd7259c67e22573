// Asks a downloaded installer which build it is (--internal-version) and
// decides whether the bootstrap may hand over to it. Pump thread.
#ifndef LEGACY_SETUP_VERSION_PROBE_H_
#define LEGACY_SETUP_VERSION_PROBE_H_

#include <optional>
#include <string>
#include <string_view>

namespace legacy_setup {

// What |installer| printed on its standard output for --internal-version;
// nothing when it could not be started or did not end with exit code 0.
std::optional<std::string> ProbeInternalVersion(const std::wstring& installer);

// Whether the answer names a build that this bootstrap accepts: at least
// two dot-separated decimal numbers, the first 2130 and the second above 74.
bool IsAcceptedVersion(std::string_view answer);

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_VERSION_PROBE_H_
