#include "desktop/windows/installer/package_fetcher/package_fetcher_ui_proxy.h"

#include <utility>

namespace installer {

PackageFetcherUIProxy::PackageFetcherUIProxy(
    base::scoped_refptr<base::SingleThreadTaskRunner> creator_runner,
    PackageFetcherDelegate* delegate, UICallbackRunner* ui_runner)
    : creator_runner_(std::move(creator_runner)), delegate_(delegate), ui_runner_(ui_runner) {}

PackageFetcherUIProxy::~PackageFetcherUIProxy() = default;

void PackageFetcherUIProxy::ClearDelegates() {
  delegate_ = nullptr;
  ui_runner_ = nullptr;
}

template <typename Call>
void PackageFetcherUIProxy::PostToDelegate(Call call) {
  creator_runner_->PostTask([self = shared_from_this(), call = std::move(call)]() mutable {
    if (self->delegate_) call(self->delegate_);
  });
}

void PackageFetcherUIProxy::NotifyPackageFetcherStatusChanged(int status) {
  PostToDelegate([status](PackageFetcherDelegate* delegate) {
    delegate->NotifyPackageFetcherStatusChanged(status);
  });
}

void PackageFetcherUIProxy::NotifyPackageFetcherError(int error_type, std::string message,
                                                      std::vector<FetchRecord> records) {
  PostToDelegate([error_type, message = std::move(message),
                  records = std::move(records)](PackageFetcherDelegate* delegate) mutable {
    delegate->NotifyPackageFetcherError(error_type, std::move(message), std::move(records));
  });
}

void PackageFetcherUIProxy::RunUICallbackAndPostReply(
    UICallback callback, base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
    UICallbackReply reply) {
  creator_runner_->PostTask([self = shared_from_this(), callback = std::move(callback),
                             reply_runner = std::move(reply_runner),
                             reply = std::move(reply)]() mutable {
    if (self->ui_runner_) {
      self->ui_runner_->RunUICallbackAndPostReply(std::move(callback), std::move(reply_runner),
                                                  std::move(reply));
    }
  });
}

void PackageFetcherUIProxy::SetTotalProgress(int total) {
  PostToDelegate([total](PackageFetcherDelegate* delegate) { delegate->SetTotalProgress(total); });
}

void PackageFetcherUIProxy::SetCurrentProgress(int current) {
  PostToDelegate(
      [current](PackageFetcherDelegate* delegate) { delegate->SetCurrentProgress(current); });
}

void PackageFetcherUIProxy::NotifyStalled() {
  PostToDelegate([](PackageFetcherDelegate* delegate) { delegate->NotifyStalled(); });
}

void PackageFetcherUIProxy::OnFilesToUnpackCounted(int count) { SetTotalProgress(count); }

void PackageFetcherUIProxy::OnUnpackProgressChanged(int index) { SetCurrentProgress(index); }

}  // namespace installer
