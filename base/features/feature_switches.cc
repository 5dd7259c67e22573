/*
 * Turns the process-wide registry's states back into switches, in the order GetFeatureStates gives
 * them, so forced states are appended last. States of undeclared or fixed features are written
 * too.
 */
#include "base/features/feature_switches.h"

#include "base/command_line.h"
#include "base/features/feature_registry.h"

namespace base {

std::string FeatureSwitchName(std::string_view feature_name) {
  return std::string(kFeatureSwitchPrefix).append(feature_name);
}

void AppendFeatureSwitches(CommandLine* command_line) {
  for (const FeatureState& state : GetFeatureRegistry()->GetFeatureStates()) {
    command_line->AppendSwitchASCII(FeatureSwitchName(state.name),
                                    state.enabled ? kFeatureSwitchOn : kFeatureSwitchOff);
  }
}

}  // namespace base
