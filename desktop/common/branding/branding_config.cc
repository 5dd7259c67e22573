/*
 * Reads the product's branding from a JSON document embedded as a resource and answers questions
 * about it. The text is loaded and parsed once, on the first call to GetBrandingConfig, and the
 * free functions below draw on that shared object. The named getters go through GetString,
 * GetInteger or GetBoolean, which turn a missing or mistyped entry into an empty string, 0 or
 * false. The host lists combine the configured domain with built-in suffixes.
 */
#include "desktop/common/branding/branding_config.h"

#include <windows.h>

#include <optional>

#include "base/json/json_reader.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/common/branding/streams.h"

namespace branding {

namespace {

// Type and id together must match the entry in the resource script, or the lookup finds nothing.
constexpr wchar_t kBrandingResourceType[] = L"TXT";
constexpr int kBrandingResourceId = 133;
constexpr char kUrlsKey[] = "urls";

// Malformed JSON, or a document whose top level is not an object, becomes an empty dictionary, so
// the getters then return their defaults.
base::DictionaryValue ParseDocument(std::string_view document) {
  std::optional<base::Value> value = base::JSONReader::Read(document);
  if (!value || !value->is_dict()) return base::DictionaryValue();
  return std::move(value->GetDict());
}

// An empty string stands for any failure, which lets the caller try another module. Nothing is
// freed: resource memory belongs to the loaded module, and the text is copied out of it.
std::string LoadResourceText(HMODULE module) {
  HRSRC resource =
      ::FindResourceW(module, MAKEINTRESOURCEW(kBrandingResourceId), kBrandingResourceType);
  if (!resource) return std::string();
  HGLOBAL loaded = ::LoadResource(module, resource);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return std::string();
  // The resource is the file's bytes, without a terminating NUL.
  return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, resource));
}

// Finds the module that contains this function by the function's own address, which gives the DLL
// when the code is linked into one. The reference count is left alone, so the handle must not be
// freed.
HMODULE GetCurrentModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&GetCurrentModule), &module);
  return module;
}

}  // namespace

BrandingConfig::BrandingConfig(std::string_view document) : document_(ParseDocument(document)) {}

std::string BrandingConfig::GetCompanyName() const { return GetString("company_name"); }

std::string BrandingConfig::GetDefaultProfilePathTemplate() const {
  return GetString("default_profile_path_template");
}

std::string BrandingConfig::GetDomain() const { return GetString("domain"); }

std::string BrandingConfig::GetExpectedSigner() const { return GetString("expected_signer"); }

std::string BrandingConfig::GetFileNameBase() const { return GetString("file_name_base"); }

int BrandingConfig::GetMajorDelta() const { return GetInteger("major_delta"); }

std::string BrandingConfig::GetProductName() const { return GetString("product_name"); }

bool BrandingConfig::ShouldScheduleAutoupdateTask() const {
  return GetBoolean("schedule_autoupdate_task");
}

int BrandingConfig::GetScheduledAutoupdateDelayMin() const {
  return GetInteger("scheduled_autoupdate_delay_min");
}

std::string BrandingConfig::GetShortcutSuffix() const { return GetString("shortcut_suffix"); }

// Builds a dotted path into the "urls" dictionary: the name "help" looks up "urls.help".
std::string BrandingConfig::GetUrl(std::string_view name) const {
  return GetString(std::string(kUrlsKey).append(".").append(name));
}

bool BrandingConfig::UseChromiumMajorForMinor() const {
  return GetBoolean("use_chromium_major_for_minor");
}

std::string BrandingConfig::GetUserAgentName() const { return GetString("user_agent_name"); }

std::string BrandingConfig::GetVisibleProductName() const {
  return GetString("visible_product_name");
}

bool BrandingConfig::IsWhiteLabeled() const { return GetBoolean("white_labeled"); }

std::string BrandingConfig::GetCrashUploadProductName() const {
  return GetString("crash_upload_socorro_product_name");
}

// A caller cannot tell a missing entry from one that is empty.
std::string BrandingConfig::GetString(std::string_view path) const {
  std::string value;
  return document_.GetString(path, &value) ? value : std::string();
}

int BrandingConfig::GetInteger(std::string_view path) const {
  int value = 0;
  return document_.GetInteger(path, &value) ? value : 0;
}

// True only when the entry exists, is a boolean and is set.
bool BrandingConfig::GetBoolean(std::string_view path) const {
  bool value = false;
  return document_.GetBoolean(path, &value) && value;
}

std::string LoadBrandingText() {
  // The copy in our own module is ours: no library is loaded to find it.
  std::string text = LoadResourceText(nullptr);
  // A null module means the program's executable. When that has no such resource, the module
  // holding this code is tried, which matters when a DLL runs in another program's process.
  if (text.empty()) text = LoadResourceText(GetCurrentModule());
  return text;
}

const BrandingConfig& GetBrandingConfig() {
  // Allocated and never deleted, so the reference stays valid even for code that runs during
  // static destruction. Initialization of the static is thread-safe.
  static const BrandingConfig* const config = new BrandingConfig(LoadBrandingText());
  return *config;
}

std::string GetProductName() { return GetBrandingConfig().GetProductName(); }

std::string GetUserAgentName() { return GetBrandingConfig().GetUserAgentName(); }

std::string GetVisibleProductName() { return GetBrandingConfig().GetVisibleProductName(); }

// The two names are joined without a separator.
std::string GetProgId() { return GetProductName() + GetStreamName(); }

// The configured domain comes first, then the built-in maker suffix, then the internal networks.
// With no domain configured the list still holds the built-in entries; a domain equal to the
// suffix is not listed twice.
std::vector<std::wstring> GetMakerHosts() {
  std::vector<std::wstring> hosts;
  const std::wstring domain = base::UTF8ToWide(GetBrandingConfig().GetDomain());
  // An empty entry would admit every host.
  if (!domain.empty() && domain != kMakerDomainSuffix) hosts.push_back(domain);
  hosts.push_back(kMakerDomainSuffix);
  hosts.insert(hosts.end(), std::begin(kInternalNetworkSuffixes),
               std::end(kInternalNetworkSuffixes));
  return hosts;
}

// Adds one host to the maker's list. The same check for an empty entry applies, but a host already
// in the list is added again.
std::vector<std::wstring> GetCollectorHosts(const std::wstring& collector_host) {
  std::vector<std::wstring> hosts = GetMakerHosts();
  if (!collector_host.empty()) hosts.push_back(collector_host);
  return hosts;
}

}  // namespace branding
