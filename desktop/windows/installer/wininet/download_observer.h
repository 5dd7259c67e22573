// What a download went through, told as it happens so that it can be
// reported. Called on the downloader's thread, except GetFetchRecords, which
// the downloader's owner may call from its own. The base class ignores
// everything.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_DOWNLOAD_OBSERVER_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_DOWNLOAD_OBSERVER_H_

#include <windows.h>

#include <string>
#include <vector>

#include "desktop/windows/installer/avro_stats/fetch_record.h"

namespace installer {

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;

  // A request, the first or a resumed one, was sent.
  virtual void OnRequestStarted(int received_bytes) {}
  virtual void OnConnectedToServer(std::string address) {}
  virtual void OnRedirect(std::wstring url) {}
  // For each reported header of every response; empty when it was absent.
  virtual void OnResponseHeader(std::wstring name, std::wstring value) {}
  // A request completed; 0 is success.
  virtual void OnWininetError(DWORD error) {}
  virtual void OnHttpStatus(DWORD status) {}
  // A resumed request is about to be sent.
  virtual void OnRetry(int retry_count) {}
  virtual void OnRequestEnded(int received_bytes) {}
  virtual void OnResponseTooLong(int excess_bytes) {}
  virtual void OnProxyLoginNeeded() {}
  virtual void OnProxyLoginResult(DWORD result) {}
  virtual void OnNullRequestContext() {}

  virtual std::vector<FetchRecord> GetFetchRecords() { return {}; }
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_DOWNLOAD_OBSERVER_H_
