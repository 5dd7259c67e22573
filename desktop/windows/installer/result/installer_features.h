// The installer's own features and how their defaults follow the product and
// release stream: each feature and each (product, stream) pair carry bit
// masks, and a feature is on by default, or may be overridden, where its
// mask and the stream's share a bit. Constant tables; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_FEATURES_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_FEATURES_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace base {
class FeatureRegistry;
}

namespace installer {

inline constexpr uint8_t kFeaturePlatformWindows = 0x2;

inline constexpr char kFeatureExperimentTest[] = "installer-experiment-test";
inline constexpr char kFeatureUseMinimalPackage[] = "installer-use-minimal-package";
inline constexpr char kFeaturePrefDefaultOverridesSupport[] =
    "installer-pref-default-overrides-support";
inline constexpr char kFeatureHideFromProgramsAndFeatures[] =
    "installer-hide-from-program-and-features";
inline constexpr char kFeatureSupportX64Download[] = "installer-support-x64-download";
inline constexpr char kFeatureHandleProprietaryUris[] = "installer-handle-proprietary-uris";

// A feature of the browser itself. The installer only names it: it declares
// none of the browser's features, so in its own registry they are off.
inline constexpr char kBrowserFeatureKeepCustomPartnerContent[] =
    "keep-custom-partner-content-file-in-profile";

struct FeatureDefinition {
  const char* name;
  uint32_t enabled_by_default_mask;
  uint32_t overridable_mask;
  uint8_t platform_mask;
};

struct FeatureMasks {
  uint32_t enabled_by_default = 0;
  uint32_t overridable = 0;

  friend bool operator==(const FeatureMasks&, const FeatureMasks&) = default;
};

std::span<const FeatureDefinition> GetInstallerFeatures();

// The row of the browser's own feature table named exactly |name|, or null.
const FeatureDefinition* FindBrowserFeature(std::string_view name);

// The index of the stream-mask row for the product's user-agent name (exact)
// and stream number, or -1.
int FindStreamFeatureMasksRow(std::string_view user_agent_name, int stream);

// The masks of that row; none set when there is no row.
FeatureMasks GetStreamFeatureMasks(std::string_view user_agent_name, int stream);
// The masks of this product and build.
FeatureMasks GetStreamFeatureMasks();

bool IsFeatureEnabledByDefault(const FeatureDefinition& definition, const FeatureMasks& stream);
bool IsFeatureOverridableInStream(const FeatureDefinition& definition, const FeatureMasks& stream);
bool IsFeatureEnabledByDefault(const FeatureDefinition& definition);
bool IsFeatureOverridableInStream(const FeatureDefinition& definition);

// Declares every installer feature, in table order, with the defaults of
// |stream| (or of this product and build).
void RegisterInstallerFeatures(base::FeatureRegistry* registry, const FeatureMasks& stream);
void RegisterInstallerFeatures(base::FeatureRegistry* registry);

// Whether the browser registers for the system's own URI schemes: only where
// Windows lets a browser take them (Windows 10 build 15063 and later) and the
// feature is on.
bool ShouldHandleProprietaryUris();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_FEATURES_H_
