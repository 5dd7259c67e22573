#include "desktop/windows/installer/steps/setup_file_and_protocol_handlers_step.h"

#include "base/command_line.h"
#include "base/logging.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/common/default_handler.h"
#include "desktop/windows/installer/installer_switches.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {
namespace {

// Without the default-handler interface, Windows 10 takes the choice of a
// default only from the user's own session: the elevated run leaves it to
// the process that started it, which sets the associations up afterwards.
bool LeftToTheUnelevatedRun() {
  return base::win::GetVersion() >= base::win::VERSION_WIN10 && !IsDefaultHandlerApiAvailable() &&
         base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kParentPid);
}

}  // namespace

SetupFileAndProtocolHandlersStep::SetupFileAndProtocolHandlersStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kSetupFileAndProtocolHandlers) {}

void SetupFileAndProtocolHandlersStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Setting up protocol handlers.";
  if (!LeftToTheUnelevatedRun())
    GetOsServices()->SetUpAssociations(settings().associations, new_status());
  *result = StepResult(StepResult::kStepSucceeded);
}

}  // namespace installer
