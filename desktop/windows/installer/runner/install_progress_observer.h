// Hears the front end's progress figures: the phase, the number of steps of
// the phase and how many of them are done. Main thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_OBSERVER_H_
#define DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_OBSERVER_H_

namespace installer {

class InstallProgressObserver {
 public:
  virtual ~InstallProgressObserver() = default;
  virtual void OnEnteringPhase(int phase) = 0;
  virtual void OnTotalSteps(int total) = 0;
  virtual void OnStepsDone(int steps_done) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RUNNER_INSTALL_PROGRESS_OBSERVER_H_
