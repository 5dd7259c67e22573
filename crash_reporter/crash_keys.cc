/*
 * Holds two constant tables of crash keys and derives from them the lists other code works with.
 * Both tables are joined for AllCrashKeys(), but only the installer's decides which names
 * PermittedCrashKeyNames() returns, and so what CrashKeyStore accepts. A key's maximum length
 * settles whether it appears there under its own name or as numbered chunks.
 */
#include "crash_reporter/crash_keys.h"

#include <string>

namespace crash_reporter {
namespace {

constexpr size_t kShort = kCrashKeyChunkLength;
// Longer limits are whole multiples of a chunk: 4 * 63 = 252 and 16 * 63 = 1008 characters.
constexpr size_t kMedium = 4 * kCrashKeyChunkLength;
constexpr size_t kLong = 16 * kCrashKeyChunkLength;

// Each row costs store entries: 34 short keys need one name each, 2 medium ones four and 8 long
// ones sixteen, so 34 + 8 + 128 = 170 names fit the store's 256 entries. Beyond 256, the names set
// last would be dropped.
constexpr CrashKey kInstallerCrashKeys[] = {
    // Shared with the browser's reports.
    {"URL", kLong},
    {"ab_tests", kMedium},
    {"aux_system_string", kShort},
    {"crash_guid", kShort},
    {"gpu_vendor_id", kShort},
    {"gpu_device_id", kShort},
    {"gpu_driver_version", kShort},
    {"gpu_pixel_shader_version", kShort},
    {"gpu_vertex_shader_version", kShort},
    {"enabled_extensions", kLong},
    {"disabled_extensions", kLong},
    {"blacklisted_extensions", kLong},
    {"terminated_extensions", kLong},
    {"third_party_installs", kLong},
    // The build and the process.
    {"BuildID", kShort},
    {"ReleaseChannel", kShort},
    {"prod", kShort},
    {"symbols-package", kShort},
    {"UBN", kShort},
    {"ver", kShort},
    {"Email", kShort},
    {"exception_policy", kShort},
    {"is_wow64", kShort},
    {"ptype", kShort},
    {"CrashTime", kShort},
    {"InstallTime", kShort},
    {"StartupTime", kShort},
    {"trauto_test", kLong},
    {"Origin", kShort},
    {"os_build_number", kShort},
    {"os_service_pack_version", kShort},
    {"os_version", kShort},
    // The platform and its state.
    {"channel", kShort},
    {"plat", kShort},
    {"ptime", kShort},
    {"discardable-memory-allocated", kShort},
    {"discardable-memory-free", kShort},
    {"total-discardable-memory-allocated", kShort},
    {"bad_message_reason", kShort},
    {"is-enterprise-managed", kShort},
    {"font_key_name", kShort},
    {"input-event-filter-send-failure", kShort},
    {"ppapi_path", kMedium},
    {"subresource_url", kLong},
};

// A value set under one of these names is ignored by a store built from PermittedCrashKeyNames().
constexpr CrashKey kBrowserCrashKeys[] = {
    {"num-experiments", kShort},
    {"variations", kLong},
    {"v8-ignition", kShort},
    {"gpu-gl-context-is-virtual", kShort},
    {"gpu-venid", kShort},
    {"gpu-devid", kShort},
    {"gpu-driver", kShort},
    {"gpu-psver", kShort},
    {"gpu-vsver", kShort},
    {"url-chunk", kLong},
    {"zero-encode-details", kShort},
    {"initrf_frame_id", kShort},
    {"initrf_parent_proxy_exists", kShort},
    {"initrf_render_view_is_live", kShort},
    {"initrf_parent_is_in_same_site_instance", kShort},
    {"initrf_parent_process_is_live", kShort},
    {"initrf_root_is_in_same_site_instance", kShort},
    {"initrf_root_is_in_same_site_instance_as_parent", kShort},
    {"initrf_root_process_is_live", kShort},
    {"initrf_root_proxy_is_live", kShort},
    {"requested_site_url", kShort},
    {"killed_process_origin_lock", kShort},
    {"newframe_routing_id", kShort},
    {"newframe_proxy_id", kShort},
    {"newframe_opener_id", kShort},
    {"newframe_parent_id", kShort},
    {"newframe_widget_id", kShort},
    {"newframe_widget_hidden", kShort},
    {"newframe_replicated_origin", kShort},
    {"aci_wrong_sp_extension_id", kShort},
    {"begin-main-frame-hang-compositor-state", kMedium},
    {"gl-context-set-current-stack-trace", kMedium},
};

}  // namespace

std::span<const CrashKey> InstallerCrashKeys() { return kInstallerCrashKeys; }

std::span<const CrashKey> BrowserCrashKeys() { return kBrowserCrashKeys; }

// No name occurs in both tables, so joining them needs no check for duplicates.
std::vector<CrashKey> AllCrashKeys() {
  std::vector<CrashKey> keys(std::begin(kInstallerCrashKeys), std::end(kInstallerCrashKeys));
  keys.insert(keys.end(), std::begin(kBrowserCrashKeys), std::end(kBrowserCrashKeys));
  return keys;
}

std::set<std::string> PermittedCrashKeyNames() {
  std::set<std::string> names;
  for (const CrashKey& key : kInstallerCrashKeys) {
    if (key.max_length <= kCrashKeyChunkLength) {
      names.insert(key.key_name);
      continue;
    }
    // Rounds up, so that a partial last chunk still gets a name: 252 gives (252 + 62) / 63 = 4,
    // and 253 would give 5.
    size_t chunks = (key.max_length + kCrashKeyChunkLength - 1) / kCrashKeyChunkLength;
    // Chunks count from 1: "URL" yields "URL-1" to "URL-16" and never the bare name, so a value
    // set under plain "URL" is not stored.
    for (size_t chunk = 1; chunk <= chunks; ++chunk)
      names.insert(base::debug::CrashKeyChunkName(key.key_name, chunk));
  }
  return names;
}

}  // namespace crash_reporter
