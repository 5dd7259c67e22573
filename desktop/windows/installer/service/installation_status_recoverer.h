// Rebuilds the status of an installation whose status files are lost, from
// what the machine shows of it: its uninstall entry, its newest version
// folder and the version that folder's setup.exe reports, the shortcuts that
// point into it, the files present and the registry rows of the browser's
// registration that exist. One process-wide recoverer, made on first use by
// a replaceable factory; it holds no state, so any thread may use it (with
// COM initialised for reading shortcuts).
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_RECOVERER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_RECOVERER_H_

#include <memory>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class InstallationStatusRecoverer {
 public:
  virtual ~InstallationStatusRecoverer() = default;

  // A status of source kStatusSourceFullyRecovered, or none when |folder|
  // does not show a whole installation of this product.
  virtual std::unique_ptr<InstallationStatus> Recover(const base::FilePath& folder) = 0;

  static InstallationStatusRecoverer* GetInstance();
};

using InstallationStatusRecovererFactory = std::unique_ptr<InstallationStatusRecoverer> (*)();
// Replaces the factory and drops the instance made so far; returns the
// previous factory. Only while nobody uses the recoverer.
InstallationStatusRecovererFactory SetInstallationStatusRecovererFactory(
    InstallationStatusRecovererFactory factory);

// The recoverer that reads the machine.
class InstallationStatusRecovererImpl : public InstallationStatusRecoverer {
 public:
  std::unique_ptr<InstallationStatus> Recover(const base::FilePath& folder) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_RECOVERER_H_
