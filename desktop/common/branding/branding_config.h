// The branding document: the product's names, its signer, its endpoints and
// a few switches of behaviour, as one JSON object that the host executable
// carries as a resource. The process-wide instance is parsed on first use and
// read-only afterwards, so any thread may ask it.
//
// A missing, unparseable or non-object document, and any key that is missing
// or of another type, answer empty text, 0 or false: the installer then runs
// with degraded names rather than not at all.
#ifndef DESKTOP_COMMON_BRANDING_BRANDING_CONFIG_H_
#define DESKTOP_COMMON_BRANDING_BRANDING_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"

namespace branding {

class BrandingConfig {
 public:
  // Parses |document|, a JSON object in UTF-8.
  explicit BrandingConfig(std::string_view document);
  BrandingConfig(const BrandingConfig&) = delete;
  BrandingConfig& operator=(const BrandingConfig&) = delete;

  std::string GetCompanyName() const;
  // "{InternalStream}" in it stands for the stream name.
  std::string GetDefaultProfilePathTemplate() const;
  // The maker's domain suffix with its leading dot.
  std::string GetDomain() const;
  // The display name of the certificate that must sign downloaded packages.
  std::string GetExpectedSigner() const;
  // The browser executable's name without ".exe".
  std::string GetFileNameBase() const;
  // Added to the major version.
  int GetMajorDelta() const;
  std::string GetProductName() const;
  bool ShouldScheduleAutoupdateTask() const;
  int GetScheduledAutoupdateDelayMin() const;
  std::string GetShortcutSuffix() const;
  // The entry |name| of "urls"; a dot in |name| walks deeper.
  std::string GetUrl(std::string_view name) const;
  bool UseChromiumMajorForMinor() const;
  std::string GetUserAgentName() const;
  std::string GetVisibleProductName() const;
  bool IsWhiteLabeled() const;
  std::string GetCrashUploadProductName() const;

 private:
  std::string GetString(std::string_view path) const;
  int GetInteger(std::string_view path) const;
  bool GetBoolean(std::string_view path) const;

  base::DictionaryValue document_;
};

// The document's text: resource TXT 133 of the main executable or, when it
// has none, the copy in the module that holds this code. Empty when neither
// has one.
std::string LoadBrandingText();

// The process-wide document, from LoadBrandingText. Never destroyed, so
// threads still running at exit may go on reading it.
const BrandingConfig& GetBrandingConfig();

std::string GetProductName();
std::string GetUserAgentName();
std::string GetVisibleProductName();
// The product name directly followed by the stream name, e.g. "TarnaSteady":
// the browser's ProgID.
std::string GetProgId();

// The maker's hosts, as entries of a host allow-list: the branding's domain,
// the maker's own suffix and those of its internal networks.
std::vector<std::wstring> GetMakerHosts();
// Where a collector's redirects may lead: its own host and the maker's.
std::vector<std::wstring> GetCollectorHosts(const std::wstring& collector_host);

}  // namespace branding

#endif  // DESKTOP_COMMON_BRANDING_BRANDING_CONFIG_H_
