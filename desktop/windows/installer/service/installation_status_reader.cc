#include "desktop/windows/installer/service/installation_status_reader.h"

#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/xml_installation_status_reader.h"

namespace installer {

std::unique_ptr<InstallationStatusReader> CreateInstallationStatusReader(
    InstallationStatusSource source) {
  switch (source) {
    case kStatusSourcePrimary:
    case kStatusSourceRecoveredFromOldFiles:
      return std::make_unique<JsonInstallationStatusReader>();
    case kStatusSourceLegacyXml:
    case kStatusSourceLegacyXmlRecoveredFromOldFiles:
      return std::make_unique<XmlInstallationStatusReader>();
    default:
      return nullptr;
  }
}

}  // namespace installer
