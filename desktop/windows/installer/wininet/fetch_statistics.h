// Download observers that turn what a download went through into the fetch
// records of statistics and error reports. SingleFetchStatistics keeps one
// record for a whole download (small service replies, components);
// ChunkedFetchStatistics one per request, the first and each resume (the
// package). Each operation takes the observer's lock, since the owner reads
// the records from its own thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_FETCH_STATISTICS_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_FETCH_STATISTICS_H_

#include <mutex>
#include <string>
#include <vector>

#include "desktop/windows/installer/wininet/download_observer.h"

namespace installer {

class SingleFetchStatistics : public DownloadObserver {
 public:
  void OnWininetError(DWORD error) override;
  void OnHttpStatus(DWORD status) override;
  void OnProxyLoginNeeded() override;
  void OnProxyLoginResult(DWORD result) override;
  void OnNullRequestContext() override;
  std::vector<FetchRecord> GetFetchRecords() override;

 private:
  std::mutex lock_;
  FetchRecord record_;
};

class ChunkedFetchStatistics : public DownloadObserver {
 public:
  void OnRequestStarted(int received_bytes) override;
  void OnConnectedToServer(std::string address) override;
  void OnRedirect(std::wstring url) override;
  void OnResponseHeader(std::wstring name, std::wstring value) override;
  void OnWininetError(DWORD error) override;
  void OnHttpStatus(DWORD status) override;
  void OnRetry(int retry_count) override;
  void OnRequestEnded(int received_bytes) override;
  void OnResponseTooLong(int excess_bytes) override;
  void OnProxyLoginNeeded() override;
  void OnProxyLoginResult(DWORD result) override;
  void OnNullRequestContext() override;
  std::vector<FetchRecord> GetFetchRecords() override;

 private:
  // Runs |change| on the current record, if a request has started.
  template <typename Change>
  void UpdateCurrent(Change change);

  std::mutex lock_;
  int ended_requests_ = 0;
  // The last one is the current request's.
  std::vector<FetchRecord> records_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_FETCH_STATISTICS_H_
