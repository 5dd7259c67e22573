#include "base/features/command_line_feature_reader.h"

#include "base/command_line.h"
#include "base/features/feature_switches.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace base {

void CommandLineFeatureReader::ReadFeatures(std::vector<FeatureState>* states) {
  for (const auto& [switch_name, value] : command_line_.GetSwitches()) {
    if (!StartsWith(switch_name, kFeatureSwitchPrefix)) continue;
    std::string feature_name = switch_name.substr(kFeatureSwitchPrefix.size());
    // The value is compared as it was typed: a non-ASCII value is neither
    // "on" nor "off", and must not pass for an empty one.
    if (value.empty() || value == ASCIIToWide(kFeatureSwitchOn)) {
      states->push_back({std::move(feature_name), true});
    } else if (value == ASCIIToWide(kFeatureSwitchOff)) {
      states->push_back({std::move(feature_name), false});
    } else {
      LOG(WARNING) << switch_name << " has unhandled value: \"" << value << "\" did you mean \""
                   << kFeatureSwitchOn << "\" or \"" << kFeatureSwitchOff
                   << "\"? Using default setting.";
    }
  }
}

}  // namespace base
