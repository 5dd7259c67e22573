#include "desktop/windows/installer/avro_stats/stats_upload_queue.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/logging.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"

namespace installer {

namespace {

constexpr double kBaseRetryDelayMs = 400;
// The failure after this many has the queue dropped.
constexpr int kMaxRetries = 4;

}  // namespace

base::TimeDelta ComputeRetryDelay(int retry_count) {
  const double ms = std::round(kBaseRetryDelayMs * std::pow(2.0, retry_count));
  if (ms >= static_cast<double>(base::TimeDelta::max().count())) return base::TimeDelta::max();
  return base::TimeDelta(static_cast<base::TimeDelta::rep>(ms));
}

StatsUploadQueue::StatsUploadQueue(base::scoped_refptr<base::SequencedTaskRunner> runner,
                                   std::unique_ptr<StatsSerializer> serializer,
                                   StatsTransport* transport, RetryDelay retry_delay)
    : runner_(std::move(runner)),
      serializer_(std::move(serializer)),
      transport_(transport),
      retry_delay_(std::move(retry_delay)) {}

StatsUploadQueue::~StatsUploadQueue() = default;

void StatsUploadQueue::SetTrafficAllowed(bool allowed) {
  runner_->PostTask([self = weak_factory_.GetWeakPtr(), allowed] {
    if (self) self->SetTrafficAllowedOnSequence(allowed);
  });
}

void StatsUploadQueue::SendAvroMessage(std::unique_ptr<StatsMessage> message) {
  std::lock_guard<std::mutex> guard(lock_);
  ++messages_total_;
  ++messages_in_flight_;
  busy_ = true;
  // Posted under the lock, so that the arrivals keep the order of the counts.
  runner_->PostTask([self = weak_factory_.GetWeakPtr(), message = std::move(message)]() mutable {
    if (self) self->AddMessageOnSequence(std::move(message));
  });
}

void StatsUploadQueue::Finish() {
  runner_->PostTask([self = weak_factory_.GetWeakPtr()] {
    if (self) self->FinishOnSequence();
  });
}

void StatsUploadQueue::WaitUntilIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  idle_condition_.wait(guard, [this] { return !busy_; });
}

void StatsUploadQueue::SetTrafficAllowedOnSequence(bool allowed) {
  VLOG(5) << "Traffic allowed: " << allowed;
  traffic_allowed_ = allowed;
  if (allowed) SendPendingIfReady();
}

void StatsUploadQueue::AddMessageOnSequence(std::unique_ptr<StatsMessage> message) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    --messages_in_flight_;
  }
  pending_messages_.push_back(std::move(message));
  // A new message earns the queue its full round of retries again, without
  // hurrying a retry already scheduled.
  retry_count_ = 0;
  SendPendingIfReady();
}

void StatsUploadQueue::FinishOnSequence() {
  finishing_ = true;
  SendPendingIfReady();
}

void StatsUploadQueue::SendPendingIfReady() {
  if (!retry_scheduled_ && !pending_messages_.empty()) SendPending();
}

void StatsUploadQueue::SendPending() {
  retry_scheduled_ = false;
  while (!pending_messages_.empty()) {
    if (!traffic_allowed_) {
      if (finishing_) pending_messages_.clear();
      break;
    }
    if (SendOneMessage(*pending_messages_.front())) {
      ++successfully_sent_total_;
      pending_messages_.pop_front();
      continue;
    }
    const int previous = retry_count_++;
    if (previous >= kMaxRetries) {
      DumpQueue();
      break;
    }
    retry_scheduled_ = true;
    runner_->PostDelayedTask(
        [self = weak_factory_.GetWeakPtr()] {
          if (self) self->SendPending();
        },
        retry_delay_(retry_count_));
    break;
  }
  std::lock_guard<std::mutex> guard(lock_);
  busy_ = !pending_messages_.empty() || messages_in_flight_ > 0;
  idle_condition_.notify_all();
}

bool StatsUploadQueue::SendOneMessage(const StatsMessage& message) {
  if (!transport_->IsOpen()) return false;
  SenderCounters counters;
  counters.dumped_messages_total = dumped_messages_total_;
  counters.dumps_total = dumps_total_;
  {
    std::lock_guard<std::mutex> guard(lock_);
    counters.messages_total = messages_total_;
  }
  counters.send_attempts_total = send_attempts_total_;
  counters.successfully_sent_total = successfully_sent_total_;
  const std::string body = serializer_->Serialize(message, counters);
  // Counted after serializing: a message never counts the attempt carrying it.
  ++send_attempts_total_;

  const std::string event_type = message.GetEventType();
  VLOG(5) << "Attempting to send " << event_type;
  const bool sent = transport_->Post(body);
  VLOG(5) << "Message " << event_type << " processed, sending " << (sent ? "succeeded" : "failed");
  return sent;
}

void StatsUploadQueue::DumpQueue() {
  LOG(WARNING) << "Retry limit exceeded. Dumping messages!";
  ++dumps_total_;
  dumped_messages_total_ += static_cast<int32_t>(pending_messages_.size());
  pending_messages_.clear();
}

}  // namespace installer
