#include "desktop/windows/installer/avro_stats/avro_stats_sender_impl.h"

#include <utility>

#include "base/logging.h"
#include "base/task/post_task.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"
#include "desktop/windows/installer/avro_stats/stats_upload_queue.h"

namespace installer {

namespace {

constexpr char kNetworkThreadName[] = "Avro Network thread";

}  // namespace

NetworkThread::NetworkThread(std::unique_ptr<StatsSerializer> serializer,
                             std::unique_ptr<StatsTransport> transport)
    : base::Thread(kNetworkThreadName), transport_(std::move(transport)) {
  if (!Start()) {
    LOG(ERROR) << "Cannot start the statistics thread";
    return;
  }
  queue_ =
      std::make_unique<StatsUploadQueue>(task_runner(), std::move(serializer), transport_.get());
}

NetworkThread::~NetworkThread() {
  if (queue_) {
    queue_->Finish();
    queue_->WaitUntilIdle();
    task_runner()->PostTask([transport = transport_.get()] { transport->Close(); });
  }
  // The tasks posted so far run first; pending retries have nothing left to
  // retry.
  Stop();
}

void NetworkThread::Init() { transport_->Open(); }

void NetworkThread::SetTrafficAllowed(bool allowed) {
  if (queue_) queue_->SetTrafficAllowed(allowed);
}

void NetworkThread::SendAvroMessage(std::unique_ptr<StatsMessage> message) {
  if (queue_) queue_->SendAvroMessage(std::move(message));
}

AvroStatsSenderImpl::AvroStatsSenderImpl(std::unique_ptr<NetworkThread> network_thread,
                                         int verbosity_limit)
    : network_thread_(std::move(network_thread)), verbosity_limit_(verbosity_limit) {}

AvroStatsSenderImpl::~AvroStatsSenderImpl() = default;

void AvroStatsSenderImpl::SetTrafficAllowed(bool allowed) {
  base::AutoLock guard(lock_);
  if (network_thread_) network_thread_->SetTrafficAllowed(allowed);
}

void AvroStatsSenderImpl::SendAvroMessage(std::unique_ptr<StatsMessage> message) {
  base::AutoLock guard(lock_);
  if (!network_thread_) {
    LOG(WARNING) << "Attempting to send a message after sender finished";
    return;
  }
  if (message->GetVerbosityLevel() > verbosity_limit_) {
    VLOG(5) << "Message " << message->GetEventType()
            << " will not be sent due to exceeded verbosity level";
    return;
  }
  network_thread_->SendAvroMessage(std::move(message));
}

void AvroStatsSenderImpl::SendPendingAndShutdown(base::OnceClosure done) {
  base::AutoLock guard(lock_);
  // Destroying the thread waits for the queue to drain, which may take the
  // retries' seconds: that wait belongs on a worker that may block.
  base::PostTaskWithTraitsAndReply(
      {.may_block = true},
      [network_thread = std::move(network_thread_)]() mutable { network_thread.reset(); },
      std::move(done));
}

}  // namespace installer
