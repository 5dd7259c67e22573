#include "desktop/windows/installer/package_fetcher/pref_default_overrides_fetcher.h"

#include <utility>

#include "base/command_line.h"
#include "base/features/feature_registry.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "desktop/windows/installer/package_fetcher/download_service.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_file_names.h"

namespace installer {

PrefDefaultOverridesFetcher::PrefDefaultOverridesFetcher(UICallbackRunner* ui_runner)
    : WininetDownloader(ui_runner, nullptr) {}

PrefDefaultOverridesFetcher::~PrefDefaultOverridesFetcher() { done_.Reset(); }

void PrefDefaultOverridesFetcher::Fetch(const base::FilePath& package_folder,
                                        const std::string& tracking_blob, base::OnceClosure done) {
  if (!base::IsFeatureEnabled(kFeaturePrefDefaultOverridesSupport)) return std::move(done).Run();
  const base::FilePath target = package_folder.Append(kPrefDefaultOverridesFileName);
  LOG(INFO) << "Fetching default prefs overrides to " << target.AsUTF8Unsafe()
            << " with tracking data " << base::Excerpt(tracking_blob);
  set_allowed_hosts(GetDownloadServiceHosts());
  // One delayed try at most: the installation waits for this.
  set_retry_limit(0);
  // A file that cannot be opened fails the download at its first bytes.
  auto writer = std::make_unique<FileResponseWriter>();
  writer->Open(target);
  done_ = std::move(done);
  if (!StartDownload(
          BuildPrefDefaultOverridesUrl(*base::CommandLine::ForCurrentProcess()), tracking_blob,
          [this, target] { OnFetchComplete(target); }, std::move(writer),
          std::make_unique<DownloadObserver>())) {
    LOG(ERROR) << "Failed sending request for default prefs overrides";
    // Nothing was sent; the writer made the file already.
    base::DeleteFile(target);
    std::move(done_).Run();
  }
}

void PrefDefaultOverridesFetcher::OnFetchComplete(const base::FilePath& target) {
  if (state() != kDownloaderCompleted) {
    base::DeleteFile(target);
    LOG(ERROR) << "Failed fetching default prefs overrides";
  } else {
    LOG(INFO) << "Default prefs overrides fetched successfully";
  }
  if (done_) std::move(done_).Run();
}

}  // namespace installer
