// The phases of a run, in the order that the front end's progress goes
// through them. The backend announces the last two in the mailslot, so the
// numbers are what processes of different versions speak to each other.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_PHASE_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_PHASE_H_

namespace installer {

enum InstallPhase : int {
  kPhaseFetchingDownloadUrl = 0,
  kPhaseFetchingPrimaryPackage = 1,
  // Phase 2 is never entered.
  kPhaseFetchingAdditionalContent = 3,
  kPhasePackageReady = 4,
  kPhasePackageComplete = 5,   // the tracking data's actions are done
  kPhasePreparingPackage = 6,  // the first backend unpacks into the version folder
  kPhaseInstalling = 7,        // the package's own setup.exe runs the steps
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_PHASE_H_
