// What one download request (or one chunk of a resumed download) looked
// like, as statistics and error reports carry it. A plain value: copyable,
// owned by whoever holds it.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_FETCH_RECORD_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_FETCH_RECORD_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace installer {

struct FetchRecord {
  std::optional<int64_t> chunk_start;
  std::optional<int32_t> chunk_number;
  std::optional<std::string> ip;
  std::optional<std::string> redirected_url;
  std::map<std::string, std::string> headers;
  std::optional<int32_t> wininet_error;
  std::optional<int32_t> http_status;
  std::optional<int32_t> retry_count;
  std::optional<int64_t> chunk_end;
  // Milliseconds since the Unix epoch.
  std::optional<int64_t> chunk_end_time;
  std::optional<int64_t> response_too_long;
  std::optional<bool> proxy_login_needed;
  std::optional<int32_t> proxy_login_result;
  std::optional<bool> null_request_context;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_FETCH_RECORD_H_
