// The engine's ways out of its own rights and process: re-running the
// installation elevated, getting write access to the folder from an elevated
// helper, the tasks that follow an elevated run in the user's context, and
// the finishing touches of a successful installation. The engine calls them
// on its sequence; each may block it while another process runs.
#ifndef DESKTOP_WINDOWS_INSTALLER_INSTALLER_ENGINE_ELEVATION_H_
#define DESKTOP_WINDOWS_INSTALLER_INSTALLER_ENGINE_ELEVATION_H_

#include <windows.h>

#include <memory>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace installer {

class InstallerEngine;

class InstallerEngineElevation {
 public:
  virtual ~InstallerEngineElevation() = default;

  // Runs this installation again elevated and waits for it. False with the
  // error record filled.
  virtual bool RunElevated(InstallerEngine* engine) = 0;
  // Asks an elevated helper for write access to |folder|. On success a
  // temporary grant leaves its undo event in |undo_event| (signalled when
  // the engine no longer needs it) and the helper's id in |helper_pid|.
  virtual bool GetFolderPermission(InstallerEngine* engine, const base::FilePath& folder,
                                   bool permanent, base::win::ScopedHandle* undo_event,
                                   DWORD* helper_pid) = 0;
  virtual void RunPostElevationTasks(InstallerEngine* engine) = 0;
  // After the steps of an installation or upgrade have all succeeded.
  virtual void Finalize(InstallerEngine* engine) = 0;
};

// What a run has when no elevation is available: every request to elevate
// is refused with kResultElevationFailed, and nothing follows a run.
std::unique_ptr<InstallerEngineElevation> CreateInstallerEngineElevation();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_INSTALLER_ENGINE_ELEVATION_H_
