#include "desktop/windows/installer/ui/progress_calculator_impl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "desktop/windows/installer/result/install_phase.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/installer_runner.h"

namespace installer {

namespace {

// The download dominates a network installation; the backend's two phases
// share the rest. The third phase is never entered.
constexpr PhaseWeights kDefaultPhaseWeights = {1, 1000, 0, 1, 1, 1, 200, 100};

bool IsKnownPhase(int phase) { return phase >= 0 && phase < kProgressPhaseCount; }

}  // namespace

PhaseWeights GetDefaultPhaseWeights() { return kDefaultPhaseWeights; }

ProgressCalculatorImpl::ProgressCalculatorImpl(InstallerRunner* runner, InstallProgressRelay* relay,
                                               const PhaseWeights& weights)
    : weights_(weights), runner_(runner), relay_(relay) {
  int sum = 0;
  for (int phase = 0; phase < kProgressPhaseCount; ++phase) {
    sum += weights_[phase];
    prefix_[phase] = sum;
  }
  runner_->AddObserver(this);
  relay_->AddObserver(this);
}

ProgressCalculatorImpl::~ProgressCalculatorImpl() {
  relay_->RemoveObserver(this);
  runner_->RemoveObserver(this);
}

void ProgressCalculatorImpl::SetListener(ProgressCalculatorListener* listener) {
  listener_ = listener;
}

int ProgressCalculatorImpl::GetMaximum() const { return prefix_[kProgressPhaseCount - 1]; }

void ProgressCalculatorImpl::OnBackendProcessTerminated(const InstallerResult& result) {
  if (result != kResultSuccess) return;
  done_ = total_;
  Recompute();
}

// The phase arrives from another process over the mailslot: one that the
// table does not know is dropped rather than used as an index.
void ProgressCalculatorImpl::OnEnteringPhase(int phase) {
  if (!IsKnownPhase(phase)) {
    LOG(WARNING) << "Ignoring unknown installation phase " << phase;
    return;
  }
  phase_ = phase;
  done_ = 0;
  Recompute();
}

void ProgressCalculatorImpl::OnTotalSteps(int total) {
  done_ = 0;
  // A negative count means nothing; it is taken as "unknown".
  total_ = (phase_ == kPhaseFetchingAdditionalContent || total < 0) ? 0 : total;
}

void ProgressCalculatorImpl::OnStepsDone(int steps_done) {
  if (total_ == 0 || steps_done < 0) return;
  done_ = steps_done;
  Recompute();
}

// More steps done than announced carries the value past the phase's share,
// but never past what an int holds, whatever the counts.
int ProgressCalculatorImpl::Compute() const {
  const int base = phase_ >= 1 ? prefix_[phase_ - 1] : 0;
  // Single precision throughout, as the shares were laid out: 7 of 10 steps
  // of a weight of 1000 is 700 there, but 699 once widened to double.
  const float fraction = total_ == 0 ? 0.0f : static_cast<float>(done_) / total_;
  const float share = std::trunc(static_cast<float>(weights_[phase_]) * fraction);
  const double limit = static_cast<double>(std::numeric_limits<int>::max()) - base;
  return base + static_cast<int>(std::min(static_cast<double>(share), limit));
}

void ProgressCalculatorImpl::Recompute() {
  VLOG(2) << "Notifying of installation progress";
  const int value = Compute();
  if (value == value_) return;
  value_ = value;
  if (listener_) listener_->OnProgressChanged(value);
}

}  // namespace installer
