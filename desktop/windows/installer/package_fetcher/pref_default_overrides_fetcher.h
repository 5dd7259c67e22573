// Fetches the default-preference overrides that the update service keeps
// per campaign into the package folder, where an installation step picks
// them up. Never fails the installation: every outcome ends in the done
// callback, and a failed fetch leaves no file behind. Lives on the
// controller's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PREF_DEFAULT_OVERRIDES_FETCHER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PREF_DEFAULT_OVERRIDES_FETCHER_H_

#include <string>

#include "base/callback.h"
#include "base/files/file_path.h"
#include "desktop/windows/installer/wininet/wininet_downloader.h"

namespace installer {
class PrefDefaultOverridesFetcher : public WininetDownloader {
 public:
  explicit PrefDefaultOverridesFetcher(UICallbackRunner* ui_runner);
  ~PrefDefaultOverridesFetcher() override;

  // Runs |done| once the fetch has ended, at once when the feature is off.
  void Fetch(const base::FilePath& package_folder, const std::string& tracking_blob,
             base::OnceClosure done);

 private:
  void OnFetchComplete(const base::FilePath& target);

  base::OnceClosure done_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PREF_DEFAULT_OVERRIDES_FETCHER_H_
