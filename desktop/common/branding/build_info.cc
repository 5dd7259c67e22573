#include "desktop/common/branding/build_info.h"

#include <string_view>

#include "base/strings/string_number_conversions.h"
#include "base/strings/stringprintf.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/common/branding/streams.h"

namespace branding {

namespace {

int GetEngineMajorVersion() {
  const std::string_view engine_version = kEngineVersion;
  int major = 0;
  base::StringToInt(engine_version.substr(0, engine_version.find('.')), &major);
  return major;
}

class BuildInfoImpl : public BuildInfo {
 public:
  std::string GetStream() const override { return GetStreamName(); }
  std::string GetBuildVersion() const override { return GetInternalVersion(); }
};

}  // namespace

int GetMajorVersion(const BrandingConfig& config) {
  return kMajorVersionBase + config.GetMajorDelta();
}

int GetMinorVersion(const BrandingConfig& config) {
  return config.UseChromiumMajorForMinor() ? GetEngineMajorVersion() : 0;
}

std::string GetProductVersion(const BrandingConfig& config) {
  return base::StringPrintf("%d.%d.%d.%d", GetMajorVersion(config), GetMinorVersion(config),
                            kVersionBuild, kVersionPatch);
}

int GetMinorVersion() { return GetMinorVersion(GetBrandingConfig()); }

std::string GetProductVersion() { return GetProductVersion(GetBrandingConfig()); }

std::string GetFullVersion() { return GetProductVersion(); }

std::string GetInternalVersion() {
  return base::StringPrintf("%d.%d", kVersionBuild, kVersionPatch);
}

std::string GetBuildStamp() { return kBuildStamp; }

int GetUniqueBuildNumber() { return kUniqueBuildNumber; }

int GetBuildNumber() { return kBuildNumber; }

const BuildInfo& GetBuildInfo() {
  static const BuildInfo* const build_info = new BuildInfoImpl();
  return *build_info;
}

}  // namespace branding
