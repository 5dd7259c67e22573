// Finds the installation status of a folder: its status file, an older copy
// of it, or one rebuilt from what the folder holds, as the recovery mode
// allows. The folder details load every candidate folder's status through a
// loader made by the process-wide factory, which the installation engine
// registers at start-up; until then no loader is made and no folder shows an
// existing installation. A loader is used on one thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_LOADER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_LOADER_H_

#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

struct InstallationStatus;

// 0 never uses the old copies; 1 uses the newest copy when the status file
// is unusable or when no file gives a status; any other value only when the
// status file is unusable.
enum StatusRecoveryMode : int {
  kStatusRecoveryNever = 0,
  kStatusRecoveryFromOldCopies = 1,
};

class InstallationStatusLoader {
 public:
  virtual ~InstallationStatusLoader() = default;

  // The folder's status, or null. |error| gets why a status file was
  // unusable and which file it was (kept when a fallback then succeeds);
  // |file_text| the content of a file that did not parse.
  virtual std::unique_ptr<InstallationStatus> Load(const base::FilePath& folder, int recovery_mode,
                                                   InstallerError* error,
                                                   std::string* file_text) = 0;
};

using InstallationStatusLoaderFactory = std::unique_ptr<InstallationStatusLoader> (*)();

// A loader from the registered factory; null while none is registered.
// Thread-safe.
std::unique_ptr<InstallationStatusLoader> CreateInstallationStatusLoader();
// Replaces the factory (null removes it) and returns the previous one.
InstallationStatusLoaderFactory SetInstallationStatusLoaderFactory(
    InstallationStatusLoaderFactory factory);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_LOADER_H_
