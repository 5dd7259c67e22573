// The sender of the front-end process: drops events above its verbosity
// limit and passes the rest to its "Avro Network thread", which posts them
// to the collector one at a time (stats_upload_queue.h). The sender may be
// used from any thread; it is made and destroyed on the main thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_IMPL_H_

#include <memory>

#include "base/synchronization/lock.h"
#include "base/threading/thread.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender.h"

namespace installer {

class StatsSerializer;
class StatsTransport;
class StatsUploadQueue;

// The thread and the queue it serves. Destroying it drains the queue on the
// destroying thread: every queued event is delivered (retries included) or
// dropped before the thread stops.
class NetworkThread : public base::Thread {
 public:
  NetworkThread(std::unique_ptr<StatsSerializer> serializer,
                std::unique_ptr<StatsTransport> transport);
  ~NetworkThread() override;

  void SetTrafficAllowed(bool allowed);
  void SendAvroMessage(std::unique_ptr<StatsMessage> message);

 protected:
  // Opens the transport before the thread runs any task.
  void Init() override;

 private:
  const std::unique_ptr<StatsTransport> transport_;
  // Null when the thread could not be started; events are then dropped.
  std::unique_ptr<StatsUploadQueue> queue_;
};

class AvroStatsSenderImpl : public AvroStatsSender {
 public:
  AvroStatsSenderImpl(std::unique_ptr<NetworkThread> network_thread, int verbosity_limit);
  // Drains synchronously when SendPendingAndShutdown has not run.
  ~AvroStatsSenderImpl() override;

  void SetTrafficAllowed(bool allowed) override;
  void SendAvroMessage(std::unique_ptr<StatsMessage> message) override;
  // Drains on a task-scheduler worker, then runs `done` here.
  void SendPendingAndShutdown(base::OnceClosure done) override;

 private:
  base::Lock lock_;
  std::unique_ptr<NetworkThread> network_thread_;
  const int verbosity_limit_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_IMPL_H_
