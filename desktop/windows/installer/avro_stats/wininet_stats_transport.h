// Posts statistics messages to the collector over WinINet, one request at a
// time, each within a deadline. Lives on the sender's network thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_

#include <cstdint>
#include <string>

#include "base/time/time.h"
#include "base/win/scoped_internet_handle.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"

namespace installer {

class WinInetStatsTransport : public StatsTransport {
 public:
  // How long a whole post may take, so that a collector that sends its
  // answer a byte at a time cannot hold the queue, and with it the
  // installer's exit.
  static constexpr base::TimeDelta kPostDeadline = std::chrono::seconds(60);

  // `secure`: HTTPS, refusing a redirect to plain HTTP.
  WinInetStatsTransport(const std::string& host, uint16_t port, const std::string& path,
                        bool secure, base::TimeDelta deadline = kPostDeadline);
  ~WinInetStatsTransport() override;

  void Open() override;
  bool IsOpen() const override { return session_.is_valid(); }
  bool Post(const std::string& body) override;
  void Close() override { session_.reset(); }

 private:
  const std::wstring host_;
  const uint16_t port_;
  const std::wstring path_;
  const bool secure_;
  const base::TimeDelta deadline_;
  base::win::ScopedInternetHandle session_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_
