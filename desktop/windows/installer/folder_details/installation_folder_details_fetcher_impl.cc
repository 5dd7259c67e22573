#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher_impl.h"

#include <utility>

#include "base/task/post_task.h"

namespace installer {

InstallationFolderDetailsFetcherImpl::InstallationFolderDetailsFetcherImpl(
    const base::FilePath& path, int recovery_mode)
    : path_(path), recovery_mode_(recovery_mode) {}

InstallationFolderDetailsFetcherImpl::~InstallationFolderDetailsFetcherImpl() = default;

void InstallationFolderDetailsFetcherImpl::FetchStatus(FetchCallback callback) {
  callback_ = std::move(callback);
  // The inspection waits on the disk, the registry and the shell; the user
  // is waiting for its answer.
  base::PostTaskWithTraitsAndReply(
      {.priority = base::TaskPriority::USER_BLOCKING, .may_block = true},
      [self = shared_from_this()] { self->Fetch(); },
      [self = shared_from_this()] { self->Reply(); });
}

void InstallationFolderDetailsFetcherImpl::Cancel() { callback_.Reset(); }

void InstallationFolderDetailsFetcherImpl::Fetch() {
  details_ = CreateInstallationFolderDetails();
  details_->Initialize(path_, recovery_mode_);
}

void InstallationFolderDetailsFetcherImpl::Reply() {
  std::unique_ptr<InstallationFolderDetails> details = std::move(details_);
  if (callback_) std::move(callback_).Run(std::move(details));
}

FolderDetailsFetcherFactory GetFolderDetailsFetcherFactory() {
  return [](const base::FilePath& path,
            int recovery_mode) -> std::shared_ptr<InstallationFolderDetailsFetcher> {
    return std::make_shared<InstallationFolderDetailsFetcherImpl>(path, recovery_mode);
  };
}

}  // namespace installer
