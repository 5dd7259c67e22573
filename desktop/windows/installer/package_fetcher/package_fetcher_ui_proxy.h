// Carries every notification of the fetcher's worker to the thread that made
// the fetcher, and calls the controller there, in the order of posting. The
// controller's pointers are cleared when the fetcher shuts down, so that
// notifications still in flight then do nothing. Shared by the fetcher and by
// each notification on its way.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_UI_PROXY_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_UI_PROXY_H_

#include <memory>
#include <string>
#include <vector>

#include "base/task/task_runner.h"
#include "desktop/windows/installer/lzma_util/unpack_progress_observer.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"

namespace installer {

class PackageFetcherUIProxy : public UICallbackRunner,
                              public DownloadProgressDelegate,
                              public UnpackProgressObserver,
                              public std::enable_shared_from_this<PackageFetcherUIProxy> {
 public:
  // Both pointers must outlive ClearDelegates.
  PackageFetcherUIProxy(base::scoped_refptr<base::SingleThreadTaskRunner> creator_runner,
                        PackageFetcherDelegate* delegate, UICallbackRunner* ui_runner);
  PackageFetcherUIProxy(const PackageFetcherUIProxy&) = delete;
  PackageFetcherUIProxy& operator=(const PackageFetcherUIProxy&) = delete;
  ~PackageFetcherUIProxy() override;

  // On the creator's thread.
  void ClearDelegates();

  // From any thread.
  void NotifyPackageFetcherStatusChanged(int status);
  void NotifyPackageFetcherError(int error_type, std::string message,
                                 std::vector<FetchRecord> records);

  // UICallbackRunner:
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override;

  // DownloadProgressDelegate:
  void SetTotalProgress(int total) override;
  void SetCurrentProgress(int current) override;
  void NotifyStalled() override;

  // UnpackProgressObserver:
  void OnFilesToUnpackCounted(int count) override;
  void OnUnpackProgressChanged(int index) override;

 private:
  // Runs |call| with the delegate on the creator's thread, if it is still set.
  template <typename Call>
  void PostToDelegate(Call call);

  const base::scoped_refptr<base::SingleThreadTaskRunner> creator_runner_;
  // Only touched on the creator's thread.
  PackageFetcherDelegate* delegate_;
  UICallbackRunner* ui_runner_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_UI_PROXY_H_
