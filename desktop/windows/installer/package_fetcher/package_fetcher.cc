#include "desktop/windows/installer/package_fetcher/package_fetcher.h"

#include <chrono>

#include "base/logging.h"
#include "common_win32/retry_policy.h"
#include "desktop/windows/installer/package_fetcher/held_folder.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts.h"
#include "desktop/windows/installer/package_fetcher/stamped_folder_name.h"
#include "desktop/windows/installer/package_fetcher/threaded_fetcher.h"

namespace installer {
namespace {

constexpr wchar_t kDownloadFolderPrefix[] = L"tarna_package";
constexpr wchar_t kCompanionFolderPrefix[] = L"companion";

}  // namespace

PackageFetcher::PackageFetcher(const base::FilePath& base_folder,
                               std::unique_ptr<PackageFetcherParts> parts,
                               UICallbackRunner* ui_runner, PackageFetcherDelegate* delegate,
                               PayloadManager* payload_manager, int architecture,
                               bool want_companion_folder, std::string tracking_blob) {
  CHECK(ui_runner);
  // What killed installers left behind is a full package each.
  RemoveAbandonedFolders(base_folder, {kDownloadFolderPrefix, kCompanionFolderPrefix});
  // Each name reads the clock for itself.
  StampedFolderName download_folder(base_folder, kDownloadFolderPrefix);
  // Made now, so that it is this run's alone: the fetcher deletes it with
  // everything in it at the end. Without one no companion is fetched.
  HeldFolder companion;
  if (want_companion_folder) {
    companion_folder_ = StampedFolderName(base_folder, kCompanionFolderPrefix).CreateUnique(L"");
    if (companion_folder_.empty()) {
      LOG(ERROR) << "Cannot create the companion folder";
    } else {
      companion = HeldFolder(companion_folder_);
    }
  }
  threaded_fetcher_ = std::make_unique<ThreadedFetcher>(
      std::move(download_folder), std::move(companion), std::move(parts), ui_runner, delegate,
      payload_manager, architecture, std::move(tracking_blob));
}

PackageFetcher::~PackageFetcher() = default;

void PackageFetcher::Start() {
  started_ = true;
  threaded_fetcher_->Restart();
}

void PackageFetcher::SetNeededDownloadableResources(std::vector<std::string> names) {
  if (started_) {
    threaded_fetcher_->RestartWithDownloadableResources(std::move(names));
  } else {
    threaded_fetcher_->SetNeededDownloadableResources(std::move(names));
  }
}

bool PackageFetcher::RetryIfAllowed() {
  if (!threaded_fetcher_->CanRetry()) return false;
  LOG(INFO) << "Retrying a fetch attempt";
  threaded_fetcher_->StartWithDelay(common_win32::kRetryDelay);
  return true;
}

void PackageFetcher::SetSkipPrimaryPackage() { threaded_fetcher_->SetSkipPrimaryPackage(); }

base::FilePath PackageFetcher::GetUnpackFolder() const {
  return threaded_fetcher_->GetUnpackFolder();
}

}  // namespace installer
