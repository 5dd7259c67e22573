// How feature states travel on a command line: "--with-feature:<name>=on"
// or "=off". A child process reads them back with CommandLineFeatureReader.
#ifndef BASE_FEATURES_FEATURE_SWITCHES_H_
#define BASE_FEATURES_FEATURE_SWITCHES_H_

#include <string>
#include <string_view>

namespace base {

class CommandLine;

inline constexpr std::string_view kFeatureSwitchPrefix = "with-feature:";
inline constexpr std::string_view kFeatureSwitchOn = "on";
inline constexpr std::string_view kFeatureSwitchOff = "off";

std::string FeatureSwitchName(std::string_view feature_name);

// Writes every state of the process-wide registry onto |command_line|.
void AppendFeatureSwitches(CommandLine* command_line);

}  // namespace base

#endif  // BASE_FEATURES_FEATURE_SWITCHES_H_
