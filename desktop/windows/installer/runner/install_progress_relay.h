// The front end's hub for progress figures: the runner feeds it what the
// backends report, and it passes each figure on to every progress observer
// (the progress bar's calculator, the window). It remembers the current
// phase for observers that come late. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_RELAY_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_RELAY_H_

#include "base/observer_list.h"
#include "desktop/windows/installer/runner/install_progress_observer.h"

namespace installer {

class InstallProgressRelay {
 public:
  InstallProgressRelay();
  InstallProgressRelay(const InstallProgressRelay&) = delete;
  InstallProgressRelay& operator=(const InstallProgressRelay&) = delete;
  virtual ~InstallProgressRelay();

  // Not owned; remove an observer before destroying it.
  virtual void AddObserver(InstallProgressObserver* observer);
  virtual void RemoveObserver(InstallProgressObserver* observer);

  virtual void OnEnteringPhase(int phase);
  virtual void OnTotalSteps(int total);
  virtual void OnStepsDone(int steps_done);

  // 0 until a phase has arrived.
  virtual int GetCurrentPhase() const { return current_phase_; }

 private:
  base::ObserverList<InstallProgressObserver> observers_;
  int current_phase_ = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_RELAY_H_
