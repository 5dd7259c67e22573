/*
 * Decides which installer features are on, and which may be overridden, by intersecting bit masks
 * from two constant tables. A product name and stream number select a row of stream masks; each
 * feature's own masks are then tested against it, and the results are declared to a registry. The
 * overloads without a stream argument take the row of the running product. A product without a row
 * gets zero masks, which match nothing.
 */
#include "desktop/windows/installer/result/installer_features.h"

#include <iterator>

#include "base/features/feature_registry.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"

namespace installer {

namespace {

// Every stream of every product.
constexpr uint32_t kAllStreams = 0xffff;
// A zero mask shares no bit with a stream, so it switches the default or the override off
// everywhere.
constexpr uint32_t kNoStream = 0x0;

// The second column sets the default, the third the permission to override. Hiding from the
// programs list has 0x8 and no stream, so it is on for the KVQ rows and cannot be overridden in
// any. Registration and GetInstallerFeatures follow this order.
constexpr FeatureDefinition kInstallerFeatures[] = {
    {kFeatureExperimentTest, kNoStream, kAllStreams, kFeaturePlatformWindows},
    {kFeatureUseMinimalPackage, kNoStream, kAllStreams, kFeaturePlatformWindows},
    {kFeaturePrefDefaultOverridesSupport, 0x7, kAllStreams, kFeaturePlatformWindows},
    {kFeatureHideFromProgramsAndFeatures, 0x8, kNoStream, kFeaturePlatformWindows},
    {kFeatureSupportX64Download, 0x7, kAllStreams, kFeaturePlatformWindows},
    {kFeatureHandleProprietaryUris, kAllStreams, 0x7, kFeaturePlatformWindows},
};

// The browser's features that the installer knows by name; their masks are
// the browser's, and no installer registry declares them.
constexpr FeatureDefinition kBrowserFeatures[] = {
    {kBrowserFeatureKeepCustomPartnerContent, kNoStream, kAllStreams, kFeaturePlatformWindows},
};

struct StreamFeatureMasks {
  const char* user_agent_name;
  int stream;
  FeatureMasks masks;
};

// The TRN masks use the bits of 0x7 and the KVQ masks use 0x8, so a feature mask of 0x7 reaches
// TRN streams only. Each name and stream pair should occur once, since the search stops at the
// first match.
constexpr StreamFeatureMasks kStreamFeatureMasks[] = {
    {"TRN", branding::kStreamVesper, {0x7, 0x7}}, {"TRN", branding::kStreamCrafter, {0x6, 0x6}},
    {"TRN", branding::kStreamAhead, {0x4, 0x4}},  {"TRN", branding::kStreamSteady, {0x4, 0x4}},
    {"KVQ", branding::kStreamVesper, {0x8, 0x8}}, {"KVQ", branding::kStreamCrafter, {0x8, 0x8}},
    {"KVQ", branding::kStreamAhead, {0x8, 0x8}},  {"KVQ", branding::kStreamSteady, {0x8, 0x8}},
};

}  // namespace

std::span<const FeatureDefinition> GetInstallerFeatures() { return kInstallerFeatures; }

const FeatureDefinition* FindBrowserFeature(std::string_view name) {
  for (const FeatureDefinition& definition : kBrowserFeatures) {
    // Points into a constant table, so the result stays valid and must not be freed.
    if (definition.name == name) return &definition;
  }
  return nullptr;
}

int FindStreamFeatureMasksRow(std::string_view user_agent_name, int stream) {
  for (size_t row = 0; row < std::size(kStreamFeatureMasks); ++row) {
    if (kStreamFeatureMasks[row].user_agent_name == user_agent_name &&
        kStreamFeatureMasks[row].stream == stream)
      return static_cast<int>(row);
  }
  return -1;
}

FeatureMasks GetStreamFeatureMasks(std::string_view user_agent_name, int stream) {
  const int row = FindStreamFeatureMasksRow(user_agent_name, stream);
  // The negative index must be caught before the table is read.
  return row < 0 ? FeatureMasks() : kStreamFeatureMasks[row].masks;
}

FeatureMasks GetStreamFeatureMasks() {
  return GetStreamFeatureMasks(branding::GetUserAgentName(), branding::GetChannel());
}

bool IsFeatureEnabledByDefault(const FeatureDefinition& definition, const FeatureMasks& stream) {
  // For example, 0x7 & 0x4 is 0x4, so the feature is on; 0x8 & 0x4 is 0, so it is off. The
  // platform bit must match as well.
  return (definition.enabled_by_default_mask & stream.enabled_by_default) != 0 &&
         (definition.platform_mask & kFeaturePlatformWindows) != 0;
}

bool IsFeatureOverridableInStream(const FeatureDefinition& definition, const FeatureMasks& stream) {
  // The platform mask is not consulted here: it limits the default, not the permission to
  // override.
  return (definition.overridable_mask & stream.overridable) != 0;
}

bool IsFeatureEnabledByDefault(const FeatureDefinition& definition) {
  return IsFeatureEnabledByDefault(definition, GetStreamFeatureMasks());
}

bool IsFeatureOverridableInStream(const FeatureDefinition& definition) {
  return IsFeatureOverridableInStream(definition, GetStreamFeatureMasks());
}

void RegisterInstallerFeatures(base::FeatureRegistry* registry, const FeatureMasks& stream) {
  for (const FeatureDefinition& definition : kInstallerFeatures) {
    registry->Register(definition.name, IsFeatureEnabledByDefault(definition, stream),
                       IsFeatureOverridableInStream(definition, stream));
  }
}

void RegisterInstallerFeatures(base::FeatureRegistry* registry) {
  RegisterInstallerFeatures(registry, GetStreamFeatureMasks());
}

bool ShouldHandleProprietaryUris() {
  // The version is tested first, so on an older Windows the feature's state does not matter and is
  // not queried.
  return base::win::GetVersion() >= base::win::VERSION_WIN10_RS2 &&
         base::IsFeatureEnabled(kFeatureHandleProprietaryUris);
}

}  // namespace installer
