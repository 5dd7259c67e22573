#include "desktop/windows/installer/wininet/fetch_statistics.h"

#include <chrono>

#include "base/strings/utf_string_conversions.h"

namespace installer {
namespace {

int64_t NowMillisecondsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SingleFetchStatistics::OnWininetError(DWORD error) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.wininet_error = static_cast<int32_t>(error);
}

void SingleFetchStatistics::OnHttpStatus(DWORD status) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.http_status = static_cast<int32_t>(status);
}

void SingleFetchStatistics::OnProxyLoginNeeded() {
  std::lock_guard<std::mutex> hold(lock_);
  record_.proxy_login_needed = true;
}

void SingleFetchStatistics::OnProxyLoginResult(DWORD result) {
  std::lock_guard<std::mutex> hold(lock_);
  record_.proxy_login_result = static_cast<int32_t>(result);
}

void SingleFetchStatistics::OnNullRequestContext() {
  std::lock_guard<std::mutex> hold(lock_);
  record_.null_request_context = true;
}

std::vector<FetchRecord> SingleFetchStatistics::GetFetchRecords() {
  std::lock_guard<std::mutex> hold(lock_);
  return {record_};
}

template <typename Change>
void ChunkedFetchStatistics::UpdateCurrent(Change change) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!records_.empty()) change(records_.back());
}

void ChunkedFetchStatistics::OnRequestStarted(int received_bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  FetchRecord& record = records_.emplace_back();
  record.chunk_start = received_bytes;
  record.chunk_number = ended_requests_;
}

void ChunkedFetchStatistics::OnConnectedToServer(std::string address) {
  UpdateCurrent([&](FetchRecord& record) { record.ip = std::move(address); });
}

void ChunkedFetchStatistics::OnRedirect(std::wstring url) {
  UpdateCurrent([&](FetchRecord& record) { record.redirected_url = base::WideToUTF8(url); });
}

void ChunkedFetchStatistics::OnResponseHeader(std::wstring name, std::wstring value) {
  UpdateCurrent([&](FetchRecord& record) {
    record.headers[base::WideToUTF8(name)] = base::WideToUTF8(value);
  });
}

void ChunkedFetchStatistics::OnWininetError(DWORD error) {
  UpdateCurrent([&](FetchRecord& record) { record.wininet_error = static_cast<int32_t>(error); });
}

void ChunkedFetchStatistics::OnHttpStatus(DWORD status) {
  UpdateCurrent([&](FetchRecord& record) { record.http_status = static_cast<int32_t>(status); });
}

void ChunkedFetchStatistics::OnRetry(int retry_count) {
  UpdateCurrent([&](FetchRecord& record) { record.retry_count = retry_count; });
}

void ChunkedFetchStatistics::OnRequestEnded(int received_bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  if (records_.empty()) return;
  records_.back().chunk_end = received_bytes;
  records_.back().chunk_end_time = NowMillisecondsSinceEpoch();
  ++ended_requests_;
}

void ChunkedFetchStatistics::OnResponseTooLong(int excess_bytes) {
  UpdateCurrent([&](FetchRecord& record) { record.response_too_long = excess_bytes; });
}

void ChunkedFetchStatistics::OnProxyLoginNeeded() {
  UpdateCurrent([](FetchRecord& record) { record.proxy_login_needed = true; });
}

void ChunkedFetchStatistics::OnProxyLoginResult(DWORD result) {
  UpdateCurrent(
      [&](FetchRecord& record) { record.proxy_login_result = static_cast<int32_t>(result); });
}

void ChunkedFetchStatistics::OnNullRequestContext() {
  UpdateCurrent([](FetchRecord& record) { record.null_request_context = true; });
}

std::vector<FetchRecord> ChunkedFetchStatistics::GetFetchRecords() {
  std::lock_guard<std::mutex> hold(lock_);
  return records_;
}

}  // namespace installer
