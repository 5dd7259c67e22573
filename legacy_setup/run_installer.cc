// RunInstaller of the bootstrap for older Windows: it fetches the installer
// built for those systems, makes sure that it comes from the maker and is a
// build this bootstrap accepts, and hands over to it with the host's own
// command line.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common_win32/scoped_win32.h"
#include "common_win32/signer_check.h"
#include "legacy_setup/branding_document.h"
#include "legacy_setup/build_settings.h"
#include "legacy_setup/download_target.h"
#include "legacy_setup/legacy_downloader.h"
#include "legacy_setup/legacy_progress_dialog.h"
#include "legacy_setup/thread_message_pump.h"
#include "legacy_setup/tls_settings.h"
#include "legacy_setup/version_probe.h"

namespace legacy_setup {
namespace {

// 0 for success, 100 + 1 for any failure, as the installer's own codes go.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 101;

constexpr wchar_t kFailureText[] = L"Download failed";
constexpr wchar_t kFailureCaption[] = L"Dowloading Windows XP compatible installer";
constexpr wchar_t kTrackingSwitch[] = L"--tracking-data-source-executable=";
constexpr DWORD kPathChars = MAX_PATH + 1;  // 261, room for the terminator included.

std::optional<std::wstring> TempFolder() {
  wchar_t buffer[kPathChars];
  DWORD length = GetTempPathW(kPathChars, buffer);
  if (length == 0 || length > kPathChars) return std::nullopt;
  return std::wstring(buffer, length);
}

std::optional<std::wstring> HostPath() {
  wchar_t buffer[kPathChars];
  DWORD length = GetModuleFileNameW(nullptr, buffer, kPathChars);
  if (length == 0 || length >= kPathChars) return std::nullopt;  // Cut short.
  return std::wstring(buffer, length);
}

// The maker's hosts, the branding's domain among them, and this machine.
std::vector<std::wstring> AllowedHostSuffixes(const BrandingDocument& branding) {
  std::vector<std::wstring> suffixes;
  std::wstring domain = branding.GetString(L"domain");
  if (!domain.empty()) suffixes.push_back(domain);  // An empty entry would allow every host.
  for (const wchar_t* suffix : kAllowedHostSuffixes) {
    if (*suffix && suffix != domain) suffixes.push_back(suffix);
  }
  suffixes.push_back(L"localhost");
  suffixes.push_back(L"127.0.0.1");
  return suffixes;
}

void ShowDownloadFailed(HWND owner) { MessageBoxW(owner, kFailureText, kFailureCaption, MB_OK); }

// Runs the installer and waits for it; false when it could not be started.
bool RunDownloadedInstaller(const std::wstring& installer, const std::wstring& host_path) {
  std::wstring command_line = L"\"" + installer + L"\" " + GetCommandLineW() + L" " +
                              kTrackingSwitch + L"\"" + host_path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(installer.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started))
    return false;
  base::win::ScopedHandle process(started.hProcess);
  base::win::ScopedHandle thread(started.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  return true;
}

// The pump and the dialog outlive the downloader and the file it writes.
class Bootstrap {
 public:
  int Run() {
    if (!dialog_.Create()) return kExitFailure;
    dialog_.Show(true);
    std::optional<std::wstring> temp_folder = TempFolder();
    std::optional<std::wstring> host_path = HostPath();
    if (!temp_folder || !host_path) return kExitFailure;
    std::optional<std::wstring> target = DownloadTargetPath(*temp_folder, *host_path);
    if (!target) return kExitFailure;
    downloaded_.Reset(*target);
    BrandingDocument branding = BrandingDocument::FromHost();

    {
      LegacyDownloader downloader(&pump_, dialog_.window(), &dialog_);
      downloader.SetAllowedHostSuffixes(AllowedHostSuffixes(branding));
      if (!downloader.Start(kDownloadUrl, downloaded_.path())) return kExitFailure;
      if (!pump_.RunUntilQuit() || !downloaded_.Pin() ||
          !common_win32::IsSignedBy(downloaded_.path().c_str(),
                                    branding.GetString(L"expected_signer"))) {
        ShowDownloadFailed(dialog_.window());
        return kExitFailure;
      }
    }
    std::optional<std::string> version = ProbeInternalVersion(downloaded_.path());
    if (!version) return kExitFailure;
    if (!IsAcceptedVersion(*version)) {
      ShowDownloadFailed(dialog_.window());
      return kExitFailure;
    }
    dialog_.Show(false);
    return RunDownloadedInstaller(downloaded_.path(), *host_path) ? kExitSuccess : kExitFailure;
  }

 private:
  LegacyProgressDialog dialog_;
  ThreadMessagePump pump_;
  DownloadedFileHolder downloaded_;  // Deleted first when the run ends.
};

}  // namespace
}  // namespace legacy_setup

extern "C" int RunInstaller() {
  if (legacy_setup::EnsureTlsAllowed() == legacy_setup::TlsSettings::kChanged)
    return legacy_setup::kExitFailure;
  return legacy_setup::Bootstrap().Run();
}
