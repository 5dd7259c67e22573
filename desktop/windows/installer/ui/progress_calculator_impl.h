// Turns the phases and step counts of a run into one progress value. The run
// is cut into eight phases of fixed weight; within the current phase the
// share of steps done moves the value through that phase's weight. Follows
// the progress relay for phases and steps and the runner for the end of the
// backend. UI thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_IMPL_H_

#include <array>

#include "desktop/windows/installer/engine/installer_observer.h"
#include "desktop/windows/installer/runner/install_progress_observer.h"
#include "desktop/windows/installer/ui/progress_calculator.h"

namespace installer {

class InstallProgressRelay;
class InstallerRunner;

inline constexpr int kProgressPhaseCount = 8;
using PhaseWeights = std::array<int, kProgressPhaseCount>;

// Download URL, primary package, (unused), additional content, package
// ready, package complete, backend preparing, backend installing.
PhaseWeights GetDefaultPhaseWeights();

class ProgressCalculatorImpl : public ProgressCalculator,
                               public InstallerObserver,
                               public InstallProgressObserver {
 public:
  // |runner| and |relay| are observed until destruction and must outlive
  // the calculator. Weights must not be negative.
  ProgressCalculatorImpl(InstallerRunner* runner, InstallProgressRelay* relay,
                         const PhaseWeights& weights);
  ProgressCalculatorImpl(const ProgressCalculatorImpl&) = delete;
  ProgressCalculatorImpl& operator=(const ProgressCalculatorImpl&) = delete;
  ~ProgressCalculatorImpl() override;

  // ProgressCalculator:
  void SetListener(ProgressCalculatorListener* listener) override;
  int GetMaximum() const override;
  int GetProgress() const override { return value_; }

  // InstallerObserver:
  void OnBackendProcessTerminated(const InstallerResult& result) override;

  // InstallProgressObserver:
  void OnEnteringPhase(int phase) override;
  void OnTotalSteps(int total) override;
  void OnStepsDone(int steps_done) override;

 private:
  int Compute() const;
  void Recompute();

  PhaseWeights weights_;
  PhaseWeights prefix_;  // prefix_[k] = weights_[0] + ... + weights_[k]
  int total_ = 0;        // steps of the current phase; 0 when unknown
  int done_ = 0;
  int value_ = 0;
  InstallerRunner* const runner_;
  InstallProgressRelay* const relay_;
  ProgressCalculatorListener* listener_ = nullptr;
  int phase_ = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_IMPL_H_
