// The base of every statistics event: its type, when it was made, its own
// identifier and its place in the process's sequence of events, and the
// writing of all that into a message tree. Made on any thread, then owned by
// the sender; its values never change after construction.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_MESSAGE_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_MESSAGE_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace installer {

class AvroDatum;

// Verbosity levels of events. The sender drops events above its limit:
// autoupdate runs send only kStatsLevelEssential ones.
inline constexpr int kStatsLevelEssential = 0;
inline constexpr int kStatsLevelDefault = 1;

class StatsMessage {
 public:
  StatsMessage(const StatsMessage&) = delete;
  StatsMessage& operator=(const StatsMessage&) = delete;
  virtual ~StatsMessage();

  // Writes the envelope (type, sequence number, times, identifier) and the
  // event's details into a fresh tree of the installer schema. The sent
  // time is taken now, so a retried message carries its latest attempt.
  void WriteEnvelope(AvroDatum& root) const;

  // One of the EventType symbols.
  virtual std::string GetEventType() const = 0;
  virtual int GetVerbosityLevel() const = 0;

  int32_t sequence_number() const { return sequence_number_; }
  const std::string& message_uuid() const { return message_uuid_; }

 protected:
  explicit StatsMessage(std::string event_type);

 private:
  // Writes only inside the `installer_event` record.
  virtual void WriteDetails(AvroDatum& installer_event) const = 0;

  const std::chrono::system_clock::time_point creation_time_;
  const std::string message_uuid_;
  const std::string event_type_;
  // From 1, in creation order across the process, so the collector can tell
  // how many events it missed.
  const int32_t sequence_number_;
};

// Milliseconds since 1970-01-01 00:00 UTC, as messages carry times.
int64_t ToJavaTime(std::chrono::system_clock::time_point time);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_MESSAGE_H_
