// How a serialized statistics message reaches the collector. Lives on the
// sender's network thread: every call comes from there.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_TRANSPORT_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_TRANSPORT_H_

#include <string>

namespace installer {

class StatsTransport {
 public:
  virtual ~StatsTransport() = default;

  // Before the first post. A transport that failed to open fails every post
  // without attempting it.
  virtual void Open() = 0;
  virtual bool IsOpen() const = 0;
  // One request with `body`; true when the collector took the message.
  virtual bool Post(const std::string& body) = 0;
  virtual void Close() = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_STATS_TRANSPORT_H_
