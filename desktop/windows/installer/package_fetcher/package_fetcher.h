// The package fetcher as the installer controller sees it: it names the
// folders of this run and owns the threaded core, which does the work. Lives
// on the controller's (UI) thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"

namespace installer {

class PackageFetcherParts;
class PayloadManager;
class ThreadedFetcher;

class PackageFetcher {
 public:
  // Unpack folders are made in |base_folder| as tarna_package_<local time>
  // with the attempt's number appended, and, with |want_companion_folder|,
  // the companion folder as companion_<local time>. |ui_runner| must not be
  // null; it, |delegate| and |payload_manager| must outlive this object.
  PackageFetcher(const base::FilePath& base_folder, std::unique_ptr<PackageFetcherParts> parts,
                 UICallbackRunner* ui_runner, PackageFetcherDelegate* delegate,
                 PayloadManager* payload_manager, int architecture, bool want_companion_folder,
                 std::string tracking_blob);
  PackageFetcher(const PackageFetcher&) = delete;
  PackageFetcher& operator=(const PackageFetcher&) = delete;
  ~PackageFetcher();

  void Start();
  void SetNeededDownloadableResources(std::vector<std::string> names);
  // Schedules another attempt in a few seconds when the retry rule allows.
  bool RetryIfAllowed();
  void SetSkipPrimaryPackage();
  // Read after the fetcher reported the package ready.
  base::FilePath GetUnpackFolder() const;
  // Where the companion component is placed; empty unless it was asked for.
  const base::FilePath& GetCompanionFolder() const { return companion_folder_; }

 private:
  base::FilePath companion_folder_;
  std::unique_ptr<ThreadedFetcher> threaded_fetcher_;
  bool started_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_H_
