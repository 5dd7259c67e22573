// The front end's hold on an installation: it starts the backend process for
// the settings it is given, tells it when the package has arrived, passes on
// what the backend reports, and stops it. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_RUNNER_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_RUNNER_H_

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_result.h"

namespace installer {

class InstallerObserver;
class Settings;

class InstallerRunner {
 public:
  virtual ~InstallerRunner() = default;

  // Starts the backend for |settings|, which are frozen and must stay alive
  // until Stop(). 0 when the backend runs; otherwise the error record holds
  // the reason and its code is returned.
  virtual InstallerResult StartInstallation(Settings* settings) = 0;
  // Where the package is, and the folder of the companion program (empty
  // when there is none).
  virtual void SetPackagePaths(const base::FilePath& package_path,
                               const base::FilePath& companion_folder) = 0;
  // Interrupts a running backend and lets go of the installation.
  virtual void Stop() = 0;
  // The package is complete; a waiting backend may go on.
  virtual void OnPackageReady() = 0;
  // Not owned; remove an observer before destroying it.
  virtual void AddObserver(InstallerObserver* observer) = 0;
  virtual void RemoveObserver(InstallerObserver* observer) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALLER_RUNNER_H_
