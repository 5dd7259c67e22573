// Posts statistics messages to the collector over WinINet, one request at a
// time, keeping no cookies, each post within a deadline. Redirects are
// followed here by the rule the downloads share, only to the collector's and
// the maker's hosts. Lives on the sender's network thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/time/time.h"
#include "base/win/scoped_internet_handle.h"
#include "common_win32/redirect_rule.h"
#include "desktop/windows/installer/avro_stats/stats_transport.h"

namespace installer {

class WinInetStatsTransport : public StatsTransport {
 public:
  // How long a whole post may take, redirects included, so that a collector
  // that sends its answer a byte at a time cannot hold the queue, and with
  // it the installer's exit.
  static constexpr base::TimeDelta kPostDeadline = std::chrono::seconds(60);

  // `secure`: HTTPS.
  WinInetStatsTransport(const std::string& host, uint16_t port, const std::string& path,
                        bool secure, base::TimeDelta deadline = kPostDeadline);
  ~WinInetStatsTransport() override;

  void Open() override;
  bool IsOpen() const override { return session_.is_valid(); }
  bool Post(const std::string& body) override;
  void Close() override { session_.reset(); }

 private:
  // One request to |parts|, answered before |deadline|; the status of its
  // answer in |status| and, for a redirect, where it leads in |location|.
  // False when no answer came in time.
  bool PostOnce(const common_win32::UrlParts& parts, const std::string& body,
                base::TimeTicks deadline, DWORD* status, std::wstring* location);

  const std::wstring url_;
  const std::vector<std::wstring> allowed_hosts_;
  const base::TimeDelta deadline_;
  base::win::ScopedInternetHandle session_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_WININET_STATS_TRANSPORT_H_
