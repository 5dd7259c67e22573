#include "desktop/windows/installer/runner/install_progress_relay.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace installer {
namespace {

class RecordingProgressObserver : public InstallProgressObserver {
 public:
  RecordingProgressObserver(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void OnEnteringPhase(int phase) override { Record("phase", phase); }
  void OnTotalSteps(int total) override { Record("total", total); }
  void OnStepsDone(int steps_done) override {
    Record("done", steps_done);
    if (relay_to_leave) relay_to_leave->RemoveObserver(this);
  }

  InstallProgressRelay* relay_to_leave = nullptr;

 private:
  void Record(const char* what, int value) {
    log_->push_back(name_ + " " + what + " " + std::to_string(value));
  }
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(InstallProgressRelayTest, FansOutToEachObserverOnceAndKeepsThePhase) {
  std::vector<std::string> log;
  RecordingProgressObserver first("a", &log);
  RecordingProgressObserver second("b", &log);
  InstallProgressRelay relay;
  EXPECT_EQ(0, relay.GetCurrentPhase());
  relay.AddObserver(&first);
  relay.AddObserver(&second);
  relay.AddObserver(&first);

  relay.OnEnteringPhase(7);
  relay.OnTotalSteps(12);
  // The first observer leaves while it is being told; the second still hears.
  first.relay_to_leave = &relay;
  relay.OnStepsDone(3);
  relay.OnStepsDone(4);

  EXPECT_EQ(7, relay.GetCurrentPhase());
  EXPECT_EQ((std::vector<std::string>{"a phase 7", "b phase 7", "a total 12", "b total 12",
                                      "a done 3", "b done 3", "b done 4"}),
            log);
}

}  // namespace
}  // namespace installer
