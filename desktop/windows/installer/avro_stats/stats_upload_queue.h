// The statistics events waiting to be posted, in the order they were handed
// over, and the retry and dump policy for them. Its work runs on one
// sequence (the sender's network thread; a test's mock clock), reached by
// posted tasks; SendAvroMessage, SetTrafficAllowed, Finish and WaitUntilIdle
// may be called from any other thread.
//
// A failed post is retried after 800, 1600, 3200 and 6400 ms; the fifth
// failure since a message was last queued drops the whole queue and counts a
// dump. Nothing is sent until traffic is allowed; once finishing, a queue
// that may not be sent is dropped without counting a dump.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_UPLOAD_QUEUE_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_UPLOAD_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/task_runner.h"
#include "base/time/time.h"
#include "desktop/windows/installer/avro_stats/stats_records.h"

namespace installer {

class StatsMessage;
class StatsSerializer;
class StatsTransport;

// 400 ms times 2 to the power `retry_count`, saturating.
base::TimeDelta ComputeRetryDelay(int retry_count);

class StatsUploadQueue {
 public:
  using RetryDelay = base::RepeatingCallback<base::TimeDelta(int)>;

  // `transport` must outlive the queue and is used on `runner` only.
  StatsUploadQueue(base::scoped_refptr<base::SequencedTaskRunner> runner,
                   std::unique_ptr<StatsSerializer> serializer, StatsTransport* transport,
                   RetryDelay retry_delay = ComputeRetryDelay);
  StatsUploadQueue(const StatsUploadQueue&) = delete;
  StatsUploadQueue& operator=(const StatsUploadQueue&) = delete;
  ~StatsUploadQueue();

  // Any thread.
  void SetTrafficAllowed(bool allowed);
  void SendAvroMessage(std::unique_ptr<StatsMessage> message);
  // Sends what is queued (with retries) or, when traffic is not allowed,
  // drops it; WaitUntilIdle then returns once the queue is empty.
  void Finish();
  // Blocks until every handed-over message was delivered or dropped. Not on
  // the queue's own sequence.
  void WaitUntilIdle();

 private:
  void SetTrafficAllowedOnSequence(bool allowed);
  void AddMessageOnSequence(std::unique_ptr<StatsMessage> message);
  void FinishOnSequence();
  void SendPendingIfReady();
  void SendPending();
  bool SendOneMessage(const StatsMessage& message);
  void DumpQueue();

  const base::scoped_refptr<base::SequencedTaskRunner> runner_;
  const std::unique_ptr<StatsSerializer> serializer_;
  StatsTransport* const transport_;
  const RetryDelay retry_delay_;

  // On the sequence only.
  std::deque<std::unique_ptr<StatsMessage>> pending_messages_;
  int retry_count_ = 0;
  bool retry_scheduled_ = false;
  bool traffic_allowed_ = false;
  bool finishing_ = false;
  int32_t dumps_total_ = 0;
  int32_t dumped_messages_total_ = 0;
  int32_t successfully_sent_total_ = 0;
  int32_t send_attempts_total_ = 0;

  // Shared with the threads that hand messages over.
  std::mutex lock_;
  std::condition_variable idle_condition_;
  // The queue is not empty or messages are still on their way to it.
  bool busy_ = false;
  int32_t messages_in_flight_ = 0;
  int32_t messages_total_ = 0;

  base::WeakPtrFactory<StatsUploadQueue> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_UPLOAD_QUEUE_H_
