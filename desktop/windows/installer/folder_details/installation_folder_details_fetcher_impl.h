// The fetcher that runs InstallationFolderDetails::Initialize on the task
// scheduler. It keeps itself alive until both the inspection and the reply
// have run, so a caller may drop it at any time.
#ifndef DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_IMPL_H_

#include <memory>

#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"

namespace installer {

class InstallationFolderDetailsFetcherImpl
    : public InstallationFolderDetailsFetcher,
      public std::enable_shared_from_this<InstallationFolderDetailsFetcherImpl> {
 public:
  InstallationFolderDetailsFetcherImpl(const base::FilePath& path, int recovery_mode);
  ~InstallationFolderDetailsFetcherImpl() override;

  void FetchStatus(FetchCallback callback) override;
  void Cancel() override;

 private:
  // On the worker.
  void Fetch();
  // Back on the asking thread.
  void Reply();

  const base::FilePath path_;
  const int recovery_mode_;
  FetchCallback callback_;
  // Made on the worker, handed over in the reply; the task runner's order
  // makes the one happen before the other.
  std::unique_ptr<InstallationFolderDetails> details_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_FETCHER_IMPL_H_
