#include "desktop/windows/installer/runner/install_progress_relay.h"

namespace installer {

InstallProgressRelay::InstallProgressRelay() = default;
InstallProgressRelay::~InstallProgressRelay() = default;

void InstallProgressRelay::AddObserver(InstallProgressObserver* observer) {
  observers_.AddObserver(observer);
}

void InstallProgressRelay::RemoveObserver(InstallProgressObserver* observer) {
  observers_.RemoveObserver(observer);
}

void InstallProgressRelay::OnEnteringPhase(int phase) {
  current_phase_ = phase;
  for (InstallProgressObserver& observer : observers_) observer.OnEnteringPhase(phase);
}

void InstallProgressRelay::OnTotalSteps(int total) {
  for (InstallProgressObserver& observer : observers_) observer.OnTotalSteps(total);
}

void InstallProgressRelay::OnStepsDone(int steps_done) {
  for (InstallProgressObserver& observer : observers_) observer.OnStepsDone(steps_done);
}

}  // namespace installer
