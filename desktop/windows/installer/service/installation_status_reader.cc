/*
 * Picks the parser for a stored status by its source alone and loads the text that such a parser
 * takes, up to a size cap. Neither function keeps state.
 */
#include "desktop/windows/installer/service/installation_status_reader.h"

#include <windows.h>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/xml_installation_status_reader.h"

namespace installer {

std::unique_ptr<InstallationStatusReader> CreateInstallationStatusReader(
    InstallationStatusSource source) {
  // A recovered old file keeps the format of the source it came from. Sources with no file behind
  // them, such as kStatusSourceGenerated, end in the null default.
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

bool ReadStatusFileText(const base::FilePath& file, std::string* text) {
  if (base::ReadFileToStringWithMaxSize(file, text, kMaxStatusFileSize)) return true;
  if (::GetLastError() == ERROR_FILE_TOO_LARGE) {
    LOG(WARNING) << "The status file " << file << " is larger than " << kMaxStatusFileSize
                 << " bytes: taken as damaged";
  }
  // A failed read may leave part of the file in |text|.
  text->clear();
  return false;
}

}  // namespace installer
