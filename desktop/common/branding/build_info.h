// The facts of this build: the version components (two of which the
// branding document decides), the build stamp and numbers, and the provider
// through which statistics and crash reports read the stream and version.
// Constants or derived from read-only data; any thread.
#ifndef DESKTOP_COMMON_BRANDING_BUILD_INFO_H_
#define DESKTOP_COMMON_BRANDING_BUILD_INFO_H_

#include <string>

namespace branding {

class BrandingConfig;

// The major version: the base of the build plus the document's delta.
int GetMajorVersion(const BrandingConfig& config);
// The browser engine's major number when the document asks for it, else 0.
int GetMinorVersion(const BrandingConfig& config);
// "major.minor.build.patch", for example 51.0.2830.34.
std::string GetProductVersion(const BrandingConfig& config);

// The same for the process-wide document.
int GetMinorVersion();
std::string GetProductVersion();
std::string GetFullVersion();

// "build.patch", for example 2830.34: the part of the version that does not
// depend on the branding, which older bootstraps read as two numbers.
std::string GetInternalVersion();
std::string GetBuildStamp();
int GetUniqueBuildNumber();
int GetBuildNumber();

class BuildInfo {
 public:
  virtual ~BuildInfo() = default;

  virtual std::string GetStream() const = 0;
  virtual std::string GetBuildVersion() const = 0;
};

// The process-wide provider, created on first use and kept until exit.
const BuildInfo& GetBuildInfo();

}  // namespace branding

#endif  // DESKTOP_COMMON_BRANDING_BUILD_INFO_H_
