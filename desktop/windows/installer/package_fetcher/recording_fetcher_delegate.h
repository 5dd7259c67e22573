// What a controller hears from a package fetcher, with a way to wait for the
// end of an attempt. For the fetcher's tests; main thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_RECORDING_FETCHER_DELEGATE_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_RECORDING_FETCHER_DELEGATE_H_

#include <string>
#include <utility>
#include <vector>

#include "base/callback.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_delegate.h"

namespace installer::test {

struct FetcherError {
  int type;
  std::string message;
};

class RecordingFetcherDelegate : public PackageFetcherDelegate, public UICallbackRunner {
 public:
  void NotifyPackageFetcherStatusChanged(int status) override {
    statuses.push_back(status);
    if (status == kFetcherPackageReady) Quit();
  }
  void NotifyPackageFetcherError(int type, std::string message,
                                 std::vector<FetchRecord> records) override {
    errors.push_back({type, std::move(message)});
    Quit();
  }
  void SetTotalProgress(int total) override {}
  void SetCurrentProgress(int current) override {}
  void NotifyStalled() override {}
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override {}

  // Runs the main loop until the attempt ends in the package being ready or
  // an error; false when |timeout| passes first.
  bool WaitForEndOfAttempt(base::TimeDelta timeout = base::test::kTestTimeout) {
    base::RunLoop run_loop;
    quit_ = run_loop.QuitClosure();
    const bool ended = base::test::RunLoopWithTimeout(run_loop, timeout);
    quit_.Reset();
    return ended;
  }

  std::vector<int> statuses;
  std::vector<FetcherError> errors;

 private:
  void Quit() {
    if (quit_) std::move(quit_).Run();
  }
  base::OnceClosure quit_;
};

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_RECORDING_FETCHER_DELEGATE_H_
