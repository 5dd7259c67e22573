// The installation status loader: it reads a folder's status file, the
// legacy XML file of older installations, or the newest copy kept in the
// old-status folder, as the recovery mode allows, and when no file gives a
// status asks the recoverer to rebuild one from the machine. Holds no
// state; one thread at a time, with COM initialised on it for the XML file.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_FILE_LOADER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_FILE_LOADER_H_

#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"

namespace installer {

class InstallationStatusFileLoader : public InstallationStatusLoader {
 public:
  InstallationStatusFileLoader();
  ~InstallationStatusFileLoader() override;

  std::unique_ptr<InstallationStatus> Load(const base::FilePath& folder, int recovery_mode,
                                           InstallerError* error, std::string* file_text) override;

 private:
  enum class FileState { kParsed, kUnusable, kMissing };

  std::unique_ptr<InstallationStatus> LoadStatusFiles(const base::FilePath& folder,
                                                      int recovery_mode, InstallerError* error,
                                                      std::string* file_text);
  // The JSON (kStatusSourcePrimary) or XML (kStatusSourceLegacyXml) file.
  FileState ReadStatusFile(const base::FilePath& folder, InstallationStatusSource source,
                           std::unique_ptr<InstallationStatus>* status, InstallerError* error,
                           std::string* file_text);
  std::unique_ptr<InstallationStatus> LoadNewestOldStatus(const base::FilePath& folder,
                                                          InstallerError* error);
};

// Parses |file| as a status of |source|; none for a file that is missing or
// does not parse, with the reason and the file in |error| when there is one.
std::unique_ptr<InstallationStatus> ParseStatusFile(const base::FilePath& file,
                                                    InstallationStatusSource source,
                                                    InstallerError* error);

// The newest copy in |folder|'s old-status folder and the source its format
// gives; false when there is none.
bool FindNewestOldStatus(const base::FilePath& folder, base::FilePath* file,
                         InstallationStatusSource* source);

// The loader the process hands out: an InstallationStatusLoaderFactory.
std::unique_ptr<InstallationStatusLoader> MakeInstallationStatusFileLoader();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_FILE_LOADER_H_
