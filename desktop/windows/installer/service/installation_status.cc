#include "desktop/windows/installer/service/installation_status.h"

#include <array>
#include <string_view>

namespace installer {

namespace {

// Indexed by InstallationStatusSource.
constexpr std::array<std::string_view, 8> kSourceNames = {
    "invalid",
    "generated",
    "primary",
    "legacy_xml",
    "recovered_from_old_files",
    "legacy_xml_recovered_from_old_files",
    "string",
    "fully_recovered",
};

}  // namespace

std::string GetStatusSourceName(int source) {
  if (source < 0 || static_cast<size_t>(source) >= kSourceNames.size()) return {};
  return std::string(kSourceNames[source]);
}

}  // namespace installer
