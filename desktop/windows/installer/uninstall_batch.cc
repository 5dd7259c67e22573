#include "desktop/windows/installer/uninstall_batch.h"

#include "base/files/file_util.h"
#include "desktop/windows/installer/steps/cleanup_batch.h"
#include "desktop/windows/installer/steps/package_file_names.h"

namespace installer {

void RunUninstallBatch(const base::FilePath& installation_folder) {
  const base::FilePath batch = installation_folder.Append(kUninstallBatchName);
  if (base::PathExists(batch)) StartCleanupBatch(batch);
}

}  // namespace installer
