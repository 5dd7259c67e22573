// The one way statistics events leave the process. Any thread may hand an
// event over; the process-wide instance is in avro_stats_sender_factory.h.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_H_

#include <memory>

#include "base/callback.h"

namespace installer {

class StatsMessage;

class AvroStatsSender {
 public:
  virtual ~AvroStatsSender() = default;

  // Nothing is sent until the user's choice allows it; it may change again.
  virtual void SetTrafficAllowed(bool allowed) = 0;
  virtual void SendAvroMessage(std::unique_ptr<StatsMessage> message) = 0;
  // Delivers or drops what is queued, then runs `done` on the calling
  // sequence, never inside this call. Later events are dropped.
  virtual void SendPendingAndShutdown(base::OnceClosure done) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_STATS_SENDER_H_
