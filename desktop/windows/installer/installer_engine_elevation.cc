/*
 * Supplies an elevation object that turns down both requests for more rights, filling the error
 * record each time, and otherwise only logs a line.
 */
#include "desktop/windows/installer/installer_engine_elevation.h"

#include "base/logging.h"
#include "desktop/windows/installer/installer_error.h"

namespace installer {
namespace {

class NoElevation : public InstallerEngineElevation {
 public:
  bool RunElevated(InstallerEngine*) override {
    return SetInstallerError(kResultElevationFailed, "This installer cannot run elevated");
  }
  bool GetFolderPermission(InstallerEngine*, const base::FilePath&, bool, base::win::ScopedHandle*,
                           DWORD*) override {
    // The code is the same as in RunElevated, so only the text tells the two refusals apart;
    // |undo_event| and |helper_pid| stay as the caller left them.
    return SetInstallerError(kResultElevationFailed,
                             "This installer cannot get folder permissions elevated");
  }
  void RunPostElevationTasks(InstallerEngine*) override {}
  void Finalize(InstallerEngine*) override { LOG(INFO) << "Finalizing successful installation"; }
};

}  // namespace

std::unique_ptr<InstallerEngineElevation> CreateInstallerEngineElevation() {
  return std::make_unique<NoElevation>();
}

}  // namespace installer
