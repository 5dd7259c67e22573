// What happens during an installation, as the engine reports it in a backend
// and as the front end hears it back from the mailslot. Every operation does
// nothing by default, so that each observer overrides only what it follows.
// Called on the main thread of the process that observes.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_OBSERVER_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_OBSERVER_H_

#include <string>
#include <string_view>

#include "desktop/windows/installer/result/installer_result.h"

namespace installer {

class InstallerObserver {
 public:
  virtual ~InstallerObserver() = default;

  // The installation folder exists now.
  virtual void OnInstallFolderReady() {}
  // The installation goes on in another backend (the package's setup.exe).
  virtual void OnStartingNewMainProcess(bool value) {}
  virtual void OnEnteringPhase(int phase) {}
  virtual void OnReturnedToPreviousMainProcess() {}
  virtual void OnTotalSteps(int total) {}
  virtual void OnStepStarting(std::string_view name) {}
  // |steps_done| counts this step too.
  virtual void OnStepFinished(std::string_view name, int attempts, int steps_done) {}
  virtual void OnImportantEvent(std::string_view name) {}
  // |code| as the backend reported it: not necessarily a known result.
  virtual void OnError(int code, const std::wstring& path, const std::string& message) {}
  virtual void OnSuccess() {}
  // The backend is about to end; never sent over the mailslot.
  virtual void OnTerminating() {}
  // Front end only: the backend process has ended with |result|.
  virtual void OnBackendProcessTerminated(const InstallerResult& result) {}
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_OBSERVER_H_
