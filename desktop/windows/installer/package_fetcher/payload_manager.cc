#include "desktop/windows/installer/package_fetcher/payload_manager.h"

namespace installer {

const char* PayloadTypeToString(int type) {
  static constexpr const char* kNames[] = {"none", "tracking_data", "external_tracking_data",
                                           "full_package", "corrupted"};
  if (type < 0 || type >= static_cast<int>(std::size(kNames))) return "";
  return kNames[type];
}

}  // namespace installer
