#include "desktop/windows/installer/service/installation_status_reader.h"

#include "desktop/windows/installer/service/json_installation_status_reader.h"

namespace installer {

std::unique_ptr<InstallationStatusReader> CreateInstallationStatusReader(
    InstallationStatusSource source) {
  switch (source) {
    case kStatusSourcePrimary:
    case kStatusSourceRecoveredFromOldFiles:
      return std::make_unique<JsonInstallationStatusReader>();
    default:
      // Legacy XML files have no reader in this build; their callers treat
      // them as unreadable and leave them alone.
      return nullptr;
  }
}

}  // namespace installer
