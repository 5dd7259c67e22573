// An installer whose backend meets a fault at one step of the product's own
// lists: the Windows side of the step-by-step fault sweep of the end-to-end
// tests. A package carries this program as its setup.exe, so every process
// of a run is the product's own (front end, the backend that unpacks, the
// one that runs the steps from the version folder) on real files and a real
// registry; only the step that kStepFaultVariable names ends the run.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/base_paths.h"
#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/test/child_main.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/run_installer.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/steps/installer_step.h"
#include "desktop/windows/installer/steps/step_lists.h"

namespace installer {
namespace {

// "fail N", "cancel N" or "hold N", N counting the steps of the list from 0.
// Unset, the lists are the product's, for the runs that make the
// installation a sweep starts from.
constexpr char kStepFaultVariable[] = "TARNA_STEP_FAULT";

struct StepFault {
  enum class Kind { kFail, kCancel, kHold };
  Kind kind;
  size_t index;
};

std::optional<StepFault> ParseStepFault(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::string kind = text.substr(0, blank);
  unsigned index = 0;
  if (!base::StringToUint(text.substr(blank + 1), &index)) return std::nullopt;
  if (kind == "fail") return StepFault{StepFault::Kind::kFail, index};
  if (kind == "cancel") return StepFault{StepFault::Kind::kCancel, index};
  if (kind == "hold") return StepFault{StepFault::Kind::kHold, index};
  return std::nullopt;
}

// Runs the real step once, so that what it changed is in the transaction,
// and then ends the run there, or (hold) keeps the run working at that step
// until a file named "release" appears beside this program and lets it go
// on as the real step left it. A failure ends it at once. A cancellation
// comes the way the front end sends one, through the folder's interruption
// event; the step asks to be tried again meanwhile, so that the run is
// still at this step (and not already past the last one) when the engine
// hears of it, as with a step that waits for a held file. Should the
// interruption never arrive, the attempts run out and the run fails.
class FaultyStep : public InstallerStep {
 public:
  FaultyStep(InstallerStepContext* context, std::unique_ptr<InstallerStep> real,
             StepFault::Kind kind)
      : InstallerStep(context, real->name()), real_(std::move(real)), kind_(kind) {}

  void Run(StepResult* result, int attempt) override {
    if (attempt > 0) {
      *result = StepResult(StepResult::kStepRetryThenFail, kResultFailed, {},
                           "The interruption has not reached the run at " + name());
      return;
    }
    real_->Run(result, attempt);
    if (kind_ == StepFault::Kind::kHold) {
      LOG(INFO) << "Step " << name() << " ran; holding the run until released";
      WaitForRelease();
      return;
    }
    LOG(INFO) << "Step " << name() << " ran with status " << result->status
              << "; the fault follows";
    if (kind_ == StepFault::Kind::kFail) {
      *result =
          StepResult(StepResult::kStepFailed, kResultFailed, {}, "Fault after step " + name());
      return;
    }
    Interrupt();
    *result = StepResult(StepResult::kStepRetryThenFail, kResultFailed, {},
                         "Waiting for the interruption");
  }

 private:
  static void WaitForRelease() {
    constexpr DWORD kPollMilliseconds = 100;
    constexpr int kMaxPolls = 1200;
    base::FilePath folder;
    if (!base::PathService::Get(base::DIR_EXE, &folder)) return;
    for (int i = 0; i < kMaxPolls && !base::PathExists(folder.Append(L"release")); ++i)
      ::Sleep(kPollMilliseconds);
  }

  void Interrupt() {
    const std::wstring name =
        MakeKernelObjectName(kInterruptionEventName, context()->GetInstallFolder(), true);
    base::win::ScopedHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (!event.is_valid() || !::SetEvent(event.get()))
      LOG(ERROR) << "Cannot signal the interruption event: " << ::GetLastError();
  }

  const std::unique_ptr<InstallerStep> real_;
  const StepFault::Kind kind_;
};

bool BuildStepListWithFault(StepFault fault, InstallerStepContext* context,
                            std::wstring* uninstall_key_name, StepList* steps) {
  if (!BuildStepList(context, uninstall_key_name, steps)) return false;
  // The sweep reads the length of the list from here.
  LOG(INFO) << "Step list of " << steps->size() << " steps, the fault at step " << fault.index;
  if (fault.index < steps->size()) {
    std::unique_ptr<InstallerStep>& step = (*steps)[fault.index];
    step = std::make_unique<FaultyStep>(context, std::move(step), fault.kind);
  }
  return true;
}

CHILD_MAIN(InstallerWithStepFault) {
  std::string text;
  if (!base::Environment::Create()->GetVar(kStepFaultVariable, &text) || text.empty())
    return RunInstallerMain();
  const std::optional<StepFault> fault = ParseStepFault(text);
  if (!fault) {
    std::fprintf(stderr, "%s is not \"fail N\", \"cancel N\" or \"hold N\": %s\n",
                 kStepFaultVariable, text.c_str());
    return 1;
  }
  return RunInstallerMain([fault = *fault](InstallerStepContext* context,
                                           std::wstring* uninstall_key_name, StepList* steps) {
    return BuildStepListWithFault(fault, context, uninstall_key_name, steps);
  });
}

}  // namespace
}  // namespace installer
