#include "desktop/windows/installer/uninstall_batch.h"

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/process/launch.h"
#include "desktop/windows/installer/steps/package_file_names.h"

namespace installer {

void RunUninstallBatch(const base::FilePath& installation_folder) {
  const base::FilePath batch = installation_folder.Append(kUninstallBatchName);
  if (!base::PathExists(batch)) return;
  base::LaunchOptions options;
  options.start_hidden = true;
  base::LaunchProcess(base::CommandLine(batch), options);
}

}  // namespace installer
