// Inspects a folder on a worker of the task scheduler and hands the details
// back on the thread that asked. One fetcher per folder choice; a newer
// choice cancels the older fetch, whose details are then destroyed unseen.
// FetchStatus, Cancel and the reply belong to the asking thread, which must
// have a task runner.
#ifndef DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_H_
#define DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_H_

#include <functional>
#include <memory>

#include "base/callback.h"
#include "base/files/file_path.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"

namespace installer {

class InstallationFolderDetailsFetcher {
 public:
  using FetchCallback = base::OnceCallback<void(std::unique_ptr<InstallationFolderDetails>)>;

  virtual ~InstallationFolderDetailsFetcher() = default;

  // Starts the inspection; |callback| runs later on this thread unless the
  // fetch is cancelled first. Once per fetcher.
  virtual void FetchStatus(FetchCallback callback) = 0;
  virtual void Cancel() = 0;
};

// Makes a fetcher for (folder, status recovery mode).
using FolderDetailsFetcherFactory =
    std::function<std::shared_ptr<InstallationFolderDetailsFetcher>(const base::FilePath&, int)>;

// The factory of real fetchers, whose details come from
// CreateInstallationFolderDetails.
FolderDetailsFetcherFactory GetFolderDetailsFetcherFactory();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_H_
