// Downloads one file over HTTP or HTTPS with WinINet in synchronous mode, one
// small step per thread message, so that the progress dialog stays
// responsive while the pump runs. It resumes a cut transfer with a Range
// request, retries server errors and connection problems after a pause,
// asks for proxy credentials on 407, follows redirects by the rule shared
// with the installer (allowed hosts only, never from HTTPS to HTTP), keeps
// no cookies, bounds every request in time and the file in size, and ends
// the pump with quit code 0 (done) or 1 (failed). Lives on the pump's
// thread.
#ifndef LEGACY_SETUP_LEGACY_DOWNLOADER_H_
#define LEGACY_SETUP_LEGACY_DOWNLOADER_H_

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/win/scoped_internet_handle.h"
#include "common_win32/redirect_rule.h"
#include "legacy_setup/legacy_progress_observer.h"
#include "legacy_setup/thread_message_pump.h"

namespace legacy_setup {

// Each of these messages, posted through the pump, drives one step of the
// download.
inline constexpr UINT kDownloadStepMessage = WM_USER + 1;

class LegacyDownloader : public PumpMessageHandler {
 public:
  LegacyDownloader(ThreadMessagePump* pump, HWND parent_window, LegacyProgressObserver* observer);
  LegacyDownloader(const LegacyDownloader&) = delete;
  LegacyDownloader& operator=(const LegacyDownloader&) = delete;
  ~LegacyDownloader() override;

  // Hosts that the download and its redirects may reach (see
  // common_win32::IsHostAllowed); empty allows every host.
  void SetAllowedHostSuffixes(std::vector<std::wstring> suffixes);

  // Creates |target| and starts fetching |url| into it; false when that
  // cannot even begin. The outcome is the pump's quit code.
  bool Start(const std::wstring& url, const std::wstring& target);

  // PumpMessageHandler:
  void OnMessage(const MSG* message) override;

 private:
  enum class State { kIdle, kRequestDue, kResponseDue, kReading, kFailed, kDone };

  void SendRequest();
  // Opens the request when there is none and sends it; false, with the
  // request closed and |error| the Windows error of the send (0 when the
  // request could not be opened), when it was not sent.
  bool OpenAndSendRequest(DWORD* error);
  void CheckResponse();
  void ReadChunk();
  void FollowRedirect();
  void AskForProxyCredentials();
  bool StartOver();
  void Resend(DWORD delay_ms);
  // Counts a failed attempt; false once the attempts are used up.
  bool CountAttempt();
  void Retry();
  void Fail();
  void Finish();
  void CloseAll();
  void PostStep(DWORD delay_ms);
  // Connects for the address asked for, where every attempt starts.
  bool ConnectToStart();
  // Connects for |url|, split into |parts|, whose host has been checked.
  bool Connect(const std::wstring& url, common_win32::UrlParts parts);

  ThreadMessagePump* const pump_;
  const HWND parent_window_;
  LegacyProgressObserver* const observer_;

  State state_ = State::kIdle;
  base::win::ScopedInternetHandle session_;
  base::win::ScopedInternetHandle connection_;
  base::win::ScopedInternetHandle request_;
  std::wstring url_;          // The address asked for; every attempt starts here.
  std::wstring request_url_;  // Where the current attempt is, after redirects.
  common_win32::UrlParts request_parts_;
  int redirects_ = 0;
  std::vector<std::wstring> allowed_host_suffixes_;
  base::win::ScopedFileHandle file_;
  uint64_t total_ = 0;
  uint64_t received_ = 0;
  // The most bytes the file has held: only going past it is progress.
  uint64_t furthest_ = 0;
  // Bytes that the current response brought: a resume that brings none is
  // a failure to be counted, not progress.
  uint64_t received_in_response_ = 0;
  int retry_count_ = 0;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_LEGACY_DOWNLOADER_H_
