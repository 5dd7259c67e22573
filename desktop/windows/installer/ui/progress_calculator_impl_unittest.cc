#include "desktop/windows/installer/ui/progress_calculator_impl.h"

#include <limits>
#include <utility>
#include <vector>

#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class ObservedRunner : public InstallerRunner {
 public:
  InstallerResult StartInstallation(Settings*) override { return kResultSuccess; }
  void SetPackagePaths(const base::FilePath&, const base::FilePath&) override {}
  void Stop() override {}
  void OnPackageReady() override {}
  void AddObserver(InstallerObserver* observer) override { observer_ = observer; }
  void RemoveObserver(InstallerObserver* observer) override {
    if (observer_ == observer) observer_ = nullptr;
  }

  InstallerObserver* observer_ = nullptr;
};

class RecordingListener : public ProgressCalculatorListener {
 public:
  void OnProgressChanged(int value) override { values.push_back(value); }
  std::vector<int> values;
};

class ProgressCalculatorTest : public testing::Test {
 protected:
  ProgressCalculatorTest() { calculator_.SetListener(&listener_); }

  void EndBackend(InstallerResult result) { runner_.observer_->OnBackendProcessTerminated(result); }

  ObservedRunner runner_;
  InstallProgressRelay relay_;
  ProgressCalculatorImpl calculator_{&runner_, &relay_, GetDefaultPhaseWeights()};
  RecordingListener listener_;
};

TEST_F(ProgressCalculatorTest, PhasesAndStepsMoveThroughTheWeightedShares) {
  EXPECT_EQ(calculator_.GetProgress(), 0);
  EXPECT_EQ(calculator_.GetMaximum(), 1304);

  relay_.OnEnteringPhase(1);
  relay_.OnTotalSteps(1000);
  relay_.OnStepsDone(500);
  EXPECT_EQ(calculator_.GetProgress(), 501);
  relay_.OnStepsDone(500);  // the same value again is not reported
  relay_.OnEnteringPhase(6);
  EXPECT_EQ(calculator_.GetProgress(), 1004);
  // The previous total stays until a new one arrives.
  relay_.OnStepsDone(250);
  EXPECT_EQ(calculator_.GetProgress(), 1054);
  relay_.OnStepsDone(2000);  // more than announced runs past the share
  EXPECT_EQ(calculator_.GetProgress(), 1404);

  EXPECT_EQ(listener_.values, (std::vector<int>{1, 501, 1004, 1054, 1404}));
}

// The share is reckoned in single precision, where tenths of a weight of
// 1000 come out whole.
TEST_F(ProgressCalculatorTest, SharesAreSinglePrecision) {
  relay_.OnEnteringPhase(1);
  relay_.OnTotalSteps(10);
  for (const auto& [done, expected] : {std::pair{7, 701}, std::pair{9, 901}, std::pair{3, 301}}) {
    relay_.OnStepsDone(done);
    EXPECT_EQ(calculator_.GetProgress(), expected) << done;
  }
}

TEST_F(ProgressCalculatorTest, AdditionalContentAndUnknownTotalsKeepThePhaseBase) {
  relay_.OnEnteringPhase(3);
  relay_.OnTotalSteps(10);
  relay_.OnStepsDone(5);
  EXPECT_EQ(calculator_.GetProgress(), 1001);

  relay_.OnEnteringPhase(7);
  relay_.OnStepsDone(5);  // still no total
  EXPECT_EQ(calculator_.GetProgress(), 1204);
}

TEST_F(ProgressCalculatorTest, OnlyASuccessfulBackendFillsThePhase) {
  relay_.OnEnteringPhase(7);
  relay_.OnTotalSteps(4);
  relay_.OnStepsDone(1);
  EXPECT_EQ(calculator_.GetProgress(), 1229);
  EndBackend(kResultFailed);
  EXPECT_EQ(calculator_.GetProgress(), 1229);
  EndBackend(kResultSuccess);
  EXPECT_EQ(calculator_.GetProgress(), 1304);
}

// Phases and counts come from another process: none of them may index past
// the table or overflow the value.
TEST_F(ProgressCalculatorTest, ForeignFiguresStayInBounds) {
  relay_.OnEnteringPhase(6);
  for (int phase : {-1, 8, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    calculator_.OnEnteringPhase(phase);
  EXPECT_EQ(calculator_.GetProgress(), 1004);

  relay_.OnEnteringPhase(1);
  relay_.OnTotalSteps(1);
  relay_.OnStepsDone(std::numeric_limits<int>::max());
  EXPECT_EQ(calculator_.GetProgress(), std::numeric_limits<int>::max());

  relay_.OnEnteringPhase(1);
  relay_.OnTotalSteps(-5);
  relay_.OnStepsDone(3);
  EXPECT_EQ(calculator_.GetProgress(), 1);
  relay_.OnTotalSteps(10);
  relay_.OnStepsDone(-3);
  EXPECT_EQ(calculator_.GetProgress(), 1);
}

TEST(ProgressCalculatorRegistrationTest, ObservesRunnerAndRelayForItsLifetime) {
  ObservedRunner runner;
  InstallProgressRelay relay;
  {
    ProgressCalculatorImpl calculator(&runner, &relay, GetDefaultPhaseWeights());
    EXPECT_EQ(runner.observer_, &calculator);
  }
  EXPECT_EQ(runner.observer_, nullptr);
  relay.OnEnteringPhase(1);  // would reach a destroyed calculator
}

}  // namespace
}  // namespace installer
