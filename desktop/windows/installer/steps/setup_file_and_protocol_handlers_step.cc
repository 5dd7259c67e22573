#include "desktop/windows/installer/steps/setup_file_and_protocol_handlers_step.h"

#include <memory>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/common/default_handler.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/replace_status_file_operation.h"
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

void MergeRecords(const std::vector<RegistryKeyRecord>& from, std::vector<RegistryKeyRecord>* to) {
  for (const RegistryKeyRecord& key : from) MergeStatusRegistryKey(to, key);
}

}  // namespace

SetupFileAndProtocolHandlersStep::SetupFileAndProtocolHandlersStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kSetupFileAndProtocolHandlers) {}

void SetupFileAndProtocolHandlersStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  VLOG(1) << "Setting up protocol handlers.";
  if (LeftToTheUnelevatedRun()) return;
  InstallationStatus written;
  GetOsServices()->SetUpAssociations(settings().associations, new_status(), &written,
                                     context()->GetTransaction());
  if (written.hkcu_keys.empty() && written.hklm_keys.empty()) return;

  // The status was stored before the associations were made; it is stored
  // again with them, so that an uninstallation takes them back.
  MergeRecords(written.hkcu_keys, &new_status()->hkcu_keys);
  MergeRecords(written.hklm_keys, &new_status()->hklm_keys);
  const base::FilePath file = context()->GetInstallFolder().Append(kInstallationStatusFileName);
  InstallerError error;
  if (!context()->GetTransaction()->Run(
          std::make_unique<ReplaceStatusFileOperation>(file, *new_status()), &error)) {
    LOG(WARNING) << "The browser's associations are not recorded for its uninstallation: "
                 << error.message;
  }
}

}  // namespace installer
