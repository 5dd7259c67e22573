// Stores an InstallationStatus as installation_status.json, in the format
// that JsonInstallationStatusReader reads back unchanged. The file is
// replaced atomically: a reader, or a crash halfway, sees either the old
// status or the new one, never a cut file. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_WRITER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_WRITER_H_

#include <string>

#include "base/files/file_path.h"
#include "base/values.h"
#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class JsonInstallationStatusWriter {
 public:
  // The document of |status|, as stored.
  static base::DictionaryValue ToValue(const InstallationStatus& status);

  // False, leaving |file| as it was, when the status cannot be serialised or
  // the file cannot be replaced.
  static bool Write(const InstallationStatus& status, const base::FilePath& file);
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_WRITER_H_
