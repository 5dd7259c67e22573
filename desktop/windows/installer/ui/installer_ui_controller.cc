/*
 * Drives an installation that has a window. Start takes the logon's lock and posts InitializeUI;
 * Finish ends the run. In between, the window, settings, runner and fetcher call in on the UI
 * thread, and accepted_ and pending_error_ decide what a call may do. Accept sets accepted_ and
 * starts the backend. A failure is stored in pending_error_ while the backend is stopped, then
 * HandlePendingError shows it and clears both, so that Accept works again. Phases go to the relay,
 * which calls back into OnEnteringPhase to update the window.
 */
#include "desktop/windows/installer/ui/installer_ui_controller.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/threading/thread_task_runner_handle.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"
#include "desktop/windows/installer/result/install_phase.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/runner/install_progress_relay.h"
#include "desktop/windows/installer/runner/installer_runner.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/default_install_folder.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/ui/installer_window_impl.h"
#include "desktop/windows/installer/ui/progress_calculator.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {
namespace {

// How the statistics tell a cancel from a hand-off to the full installer.
constexpr int kCancelledByUser = 1;
constexpr int kCancelledForFullPackage = 2;

// A backend's last mailslot messages may still be on their way when its
// process has ended; the error page waits for them.
constexpr base::TimeDelta kPendingErrorDelay = std::chrono::milliseconds(100);

// Where an all-users run that could not elevate may go for the current user.
constexpr int kAllUsersDefaultSources = kInstallFolderFromRegistry | kInstallFolderFromStandard;

constexpr char kFullPackageUrlName[] = "download_full_windows";
// ShellExecuteExW expands the variable because DownloadFullPackage sets SEE_MASK_DOENVSUBST;
// without that flag the path would be taken literally.
constexpr wchar_t kFallbackBrowser[] = L"%ProgramFiles%\\Internet Explorer\\iexplore.exe";

struct FoundWindow {
  HWND hwnd = nullptr;
};

// Returning FALSE ends the enumeration at the first match. A modal box disables its owner, so
// skipping disabled windows finds the box that can take input rather than the window behind it.
BOOL CALLBACK FindEnabledVisibleWindow(HWND hwnd, LPARAM param) {
  if (!::IsWindowEnabled(hwnd) || !::IsWindowVisible(hwnd)) return TRUE;
  reinterpret_cast<FoundWindow*>(param)->hwnd = hwnd;
  return FALSE;
}

// Brings the first enabled, visible window of |thread_id| to the front.
void ActivateWindowOfThread(DWORD thread_id) {
  FoundWindow found;
  ::EnumThreadWindows(thread_id, &FindEnabledVisibleWindow, reinterpret_cast<LPARAM>(&found));
  if (found.hwnd) ::SetForegroundWindow(found.hwnd);
}

// Owns a mutex that this thread waited for.
class ScopedMutexOwnership {
 public:
  // The calling thread must already own the mutex and must also be the one that destroys this
  // object, because ReleaseMutex fails on a thread that is not the owner.
  explicit ScopedMutexOwnership(HANDLE mutex) : mutex_(mutex) {}
  ScopedMutexOwnership(const ScopedMutexOwnership&) = delete;
  ScopedMutexOwnership& operator=(const ScopedMutexOwnership&) = delete;
  ~ScopedMutexOwnership() { ::ReleaseMutex(mutex_); }

 private:
  const HANDLE mutex_;
};

// Another installer of the logon holds the mutex only to check and make its
// lock file, a matter of milliseconds. One that keeps it longer is stuck, or
// is not an installer at all; either way its window, if any, is the one
// open, and this one gives way to it rather than wait without end.
constexpr DWORD kUILockMutexWaitMs = 10 * 1000;

// What AcquireUILock gives when another holds the lock but cannot say which
// thread: no thread has this id.
constexpr DWORD kUnknownLockOwner = 0xFFFFFFFF;

base::FilePath GetUILockFilePath() {
  base::FilePath temp;
  base::PathService::Get(base::DIR_TEMP, &temp);
  return temp.Append(kInstallerUILockFileName);
}

// A button's label as running text: without the "&" that marks its access
// key ("&&" stands for a "&" of its own), and without the "(&F)" that
// East Asian labels append for it.
std::wstring WithoutAccessKey(std::wstring label) {
  constexpr size_t kAppendedKeyLength = 4;  // "(&F)"
  // The suffix is checked from the end: in "Laden(&F)", 9 characters long, the two at index 5 are
  // "(&", so the label is cut to "Laden".
  if (label.size() >= kAppendedKeyLength && label.back() == L')' &&
      label.compare(label.size() - kAppendedKeyLength, 2, L"(&") == 0)
    label.resize(label.size() - kAppendedKeyLength);
  std::wstring text;
  for (size_t i = 0; i < label.size(); ++i) {
    // A '&' is skipped and the character after it is taken as it stands: "&Get" gives "Get" and "A
    // && B" gives "A & B". A lone '&' at the end has nothing after it and is dropped.
    if (label[i] == L'&' && ++i == label.size()) break;
    text += label[i];
  }
  return text;
}

std::string GetFullPackageUrl() {
  std::string url = branding::GetBrandingConfig().GetUrl(kFullPackageUrlName);
  if (branding::GetChannel() != branding::kStreamSteady) {
    // The addition starts with '&', so the configured URL must already have a query. Product
    // "Tarna" with stream "Beta" gives "&product=Tarna%20Beta", as "%%20" in the format yields a
    // literal "%20".
    url += base::StringPrintf("&product=%s%%20%s", branding::GetProductName().c_str(),
                              branding::GetStreamName().c_str());
  }
  return url;
}

}  // namespace

InstallerUIController::InstallerUIController(std::unique_ptr<InstallerRunner> runner,
                                             std::unique_ptr<ProgressCalculator> progress,
                                             InstallProgressRelay* relay, Settings* settings)
    : InstallerController(std::move(runner), settings),
      progress_(std::move(progress)),
      relay_(relay) {
  relay_->AddObserver(this);
}

// Unsubscribes first, then takes the parts down. The window is destroyed before the calculator
// whose figure it shows, and before the lock file, so the logon's lock does not come free while
// this window still exists.
InstallerUIController::~InstallerUIController() {
  relay_->RemoveObserver(this);
  weak_factory_.InvalidateWeakPtrs();
  settings()->RemoveObserver(this);
  runner()->RemoveObserver(this);
  if (window_) window_->RemoveObserver(this);
  window_.reset();
  ui_lock_file_.reset();
  pending_error_.reset();
  pending_fetcher_request_ = base::OnceClosure();
  progress_.reset();
}

// The lock is the open handle in ui_lock_file_, not the mutex, which is released on return. That
// handle stays open until the destructor, so a lock once taken lasts past Finish.
DWORD InstallerUIController::AcquireUILock() {
  LOG(INFO) << "Getting installer UI mutex";
  const std::wstring name = base::StringPrintf(
      L"Local\\%ls/Installer/UI_lock", base::UTF8ToWide(branding::GetProductName()).c_str());
  base::win::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex.is_valid()) {
    LOG(WARNING) << "Failed to create installer UI mutex.";
    return 0;
  }
  // The mutex makes the check and the creation of the lock file one step
  // among the installers of this logon.
  const DWORD wait = ::WaitForSingleObject(mutex.get(), kUILockMutexWaitMs);
  if (wait == WAIT_TIMEOUT) {
    LOG(WARNING) << "The installer UI mutex stayed held; another installer UI is taken as open";
    return kUnknownLockOwner;
  }
  if (wait == WAIT_FAILED) {
    PLOG(WARNING) << "Cannot wait for the installer UI mutex";
    return 0;
  }
  // WAIT_ABANDONED gets here as well: the previous owner ended without releasing, and Windows has
  // passed the ownership to this thread, which has to release it all the same.
  ScopedMutexOwnership ownership(mutex.get());

  // Nobody else may write the file or open it for deleting while it is
  // held, and it goes when the holder closes it: a file left by a crashed
  // run is simply made anew.
  const base::FilePath lock_path = GetUILockFilePath();
  ui_lock_file_.reset(::CreateFileW(lock_path.value().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (ui_lock_file_.is_valid()) {
    // A second installer searches this thread's windows for one to bring forward, so the id must
    // be that of the thread that will own the window. Start therefore has to run on the UI thread.
    const DWORD thread_id = ::GetCurrentThreadId();
    DWORD written = 0;
    ::WriteFile(ui_lock_file_.get(), &thread_id, sizeof(thread_id), &written, nullptr);
    VLOG(1) << "Obtained installer UI lock";
    return thread_id;
  }

  VLOG(1) << "Didn't obtain installer UI lock";
  // The holder has the file open for writing and for deletion on close, so this open must share
  // both kinds of access or it would end in a sharing violation.
  base::win::ScopedFileHandle existing(
      ::CreateFileW(lock_path.value().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD other_thread_id = 0;
  DWORD read = 0;
  if (!existing.is_valid() ||
      !::ReadFile(existing.get(), &other_thread_id, sizeof(other_thread_id), &read, nullptr) ||
      read != sizeof(other_thread_id)) {
    LOG(WARNING) << "Existing installer UI lock file is invalid";
    return 0;
  }
  return other_thread_id;
}

InstallerResult InstallerUIController::Start(PayloadManager* payload_manager,
                                             const base::FilePath& download_folder,
                                             base::OnceClosure quit) {
  const DWORD lock_owner = AcquireUILock();
  // Both this thread's own id and 0 let the run go on, so trouble with the mutex or an unreadable
  // lock file does not keep the user from installing.
  if (lock_owner != 0 && lock_owner != ::GetCurrentThreadId()) {
    LOG(INFO) << "Another instance of the installer UI is running. Switching to it";
    if (lock_owner != kUnknownLockOwner) ActivateWindowOfThread(lock_owner);
    return kResultAnotherUiRunning;
  }
  InstallerController::OnSettingsChanged();
  if (InstallerResult result =
          InstallerController::Start(payload_manager, download_folder, std::move(quit));
      result != kResultSuccess)
    return result;
  RecordControllerLaunched();
  base::ThreadTaskRunnerHandle::Get()->PostTask([self = weak_factory_.GetWeakPtr()] {
    if (self) self->InitializeUI();
  });
  return kResultSuccess;
}

// Subscribes to the settings and the runner, makes the window, then sets the fetcher to work if
// there is one. It cannot move into the constructor, where the virtual CreateWindow would not
// reach a derived class's version.
void InstallerUIController::InitializeUI() {
  LOG(INFO) << "Initializing installer UI";
  settings()->AddObserver(this);
  runner()->AddObserver(this);

  window_ = CreateWindow();
  if (!window_) {
    constexpr char kNoWindow[] = "Could not initialize installer window";
    OnError(kResultFailed, std::wstring(), kNoWindow);
    LOG(ERROR) << kNoWindow;
    // Nothing could ever show the error or end the run from here.
    Finish();
    return;
  }
  window_->AddObserver(this);
  // Without a fetcher nothing else would report the package as ready, and OnAccept looks for this
  // phase before it starts the preference overrides.
  if (!fetcher()) relay_->OnEnteringPhase(kPhasePackageReady);

  if (!::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) {
    LOG(ERROR) << "SSE2 not supported by the computer";
    // The window reports OnCancel once the box is dismissed.
    window_->ShowFatalError(l10n::GetLocalizedString(IDS_SSE2_REQUIRED));
    return;
  }

  if (fetcher()) {
    if (InstallerCommandLineOptions::GetInstance()->IsFixDownloadableResources()) {
      FixDownloadableResources();
    } else {
      VLOG(1) << "Starting the package fetcher";
      fetcher()->Start();
    }
  }
  // Details that were complete before AddObserver above brought no call to this controller, so the
  // handler is called directly; an immediate run would otherwise wait for a notice that has
  // already passed.
  if (!settings()->IsFetchingFolderDetails()) OnPathChanged();
}

std::unique_ptr<InstallerWindow> InstallerUIController::CreateWindow() {
  return InstallerWindowImpl::Create(settings(), progress_.get());
}

void InstallerUIController::OnPathChanged() {
  InstallerController::OnPathChanged();
  VLOG(2) << "New status obtained";
  // A failed attempt can leave the relay at the installing phase. Going back to package ready
  // makes the next OnAccept call StartPrefOverridesFetch again.
  if (relay_->GetCurrentPhase() == kPhaseInstalling && tracking_data().empty()) {
    VLOG(2) << "Need to handle tracking data from new path";
    relay_->OnEnteringPhase(kPhasePackageReady);
  }
  if (settings()->ShouldRunImmediately() || accept_requested_) {
    VLOG(1) << "runimmediately set or Accept already clicked";
    accept_requested_ = false;
    // Posted rather than called, because OnAccept removes this observer from the settings, which
    // may be in the middle of notifying its observers.
    PostOnAccept();
  }
  if (!initial_settings_sent_) {
    initial_settings_sent_ = true;
    RecordStatsEvent<InitialSettingsGatheredEvent>(settings()->GetSettingsSummary(),
                                                   kStatsLevelDefault);
  }
  if (InstallerCommandLineOptions::GetInstance()->IsFixDownloadableResources())
    FixDownloadableResources();
}

void InstallerUIController::PostOnAccept() {
  base::ThreadTaskRunnerHandle::Get()->PostTask([self = weak_factory_.GetWeakPtr()] {
    if (self) self->OnAccept();
  });
}

void InstallerUIController::OnAccept() {
  LOG(INFO) << "Accept clicked.";
  if (accepted_) {
    LOG(WARNING) << "Installation already in progress.";
    return;
  }
  if (settings()->IsFetchingFolderDetails()) {
    VLOG(1) << "Still waiting for status";
    accept_requested_ = true;
    return;
  }
  // If the fetcher is still at work, this is left out and NotifyPackageFetcherStatusChanged makes
  // the call once the package is ready, as accepted_ is set by then.
  if (relay_->GetCurrentPhase() == kPhasePackageReady) {
    VLOG(1) << "Tracking data is ready for handling";
    StartPrefOverridesFetch();
  }
  RecordStatsEvent<SettingsAcceptedEvent>(settings()->GetSettingsSummary(), kStatsLevelDefault);

  if (base::win::GetVersion() < base::win::VERSION_WIN7) {
    const std::wstring button = WithoutAccessKey(l10n::GetLocalizedString(IDS_GET_FULL_INSTALLER));
    window_->ShowError(l10n::GetLocalizedString(IDS_INCOMPATIBLE_OS, button),
                       /*from_fetcher=*/false, /*offer_full_package=*/true,
                       "This version of Tarna doesn't support windows versions prior to Windows 7");
    return;
  }

  // HandlePendingError adds the observer again. Finish reads accepted_ to learn whether this
  // removal has happened, so the two lines belong together.
  settings()->RemoveObserver(this);
  accepted_ = true;
  if (pending_error_) {
    VLOG(1) << "An error is pending. Show it first.";
    HandlePendingError();
    return;
  }
  if (runner()->StartInstallation(settings()) != kResultSuccess) {
    VLOG(1) << "Failed to run the backend. Show whatever error was reported";
    // The backend did not start, so no OnBackendProcessTerminated is awaited to bring up the
    // error; it is read from the recorded InstallerError and handled at once.
    const InstallerError error = GetInstallerError();
    OnError(error.code, error.path, error.message);
    HandlePendingError();
    return;
  }
  if (pending_fetcher_request_) {
    VLOG(1) << "Running pending fetcher callback.";
    // The member is emptied before the closure runs, so a request stored during that run is kept
    // rather than wiped afterwards.
    std::exchange(pending_fetcher_request_, base::OnceClosure()).Run();
  }
  if (fetcher_gave_up_ && fetcher()) {
    VLOG(1) << "Restarting fetching after background tries failed.";
    fetcher_gave_up_ = false;
    relay_->OnEnteringPhase(kPhaseFetchingDownloadUrl);
    fetcher()->Start();
  }
  window_->ShowProgressPage();
}

void InstallerUIController::OnError(int code, const std::wstring& path,
                                    const std::string& message) {
  OnInstallerError(code, path, message);
  int string_id = GetUIResultCodeMessageId(static_cast<InstallerResult>(code));
  // A code this build does not know still gets a message, not a blank page.
  if (string_id == 0) {
    string_id = settings()->GetOperation() == InstallOperation::kUninstall ? IDS_UNINSTALL_ERROR
                                                                           : IDS_INSTALL_ERROR;
  }
  ReportError({string_id, path, message, /*from_fetcher=*/false});
}

void InstallerUIController::ReportError(PendingUIError error) {
  VLOG(1) << "Reporting error " << error.string_id;
  // A later error replaces one that is still waiting. This lets a backend report that arrives late
  // take the place of the general message set in OnBackendProcessTerminated.
  pending_error_ = std::move(error);
  runner()->Stop();
}

void InstallerUIController::HandlePendingError() {
  LOG(INFO) << "Handling pending error";
  // The accepted state is undone before OfferCurrentUserInstall, because that function edits the
  // settings and calls OnAccept, which would return at once with accepted_ still true.
  accepted_ = false;
  settings()->SetModifiable(true);
  settings()->AddObserver(this);
  if (OfferCurrentUserInstall()) return;

  // The full installer is offered only once trying again has not helped,
  // and only for a failure that the network could have caused.
  const int phase = relay_->GetCurrentPhase();
  // A first failed download gives a page without the offer; a second one, with error_shown_before_
  // set, gives it. Past the download phases the offer depends on package_will_be_downloaded_, so a
  // package that was already at hand brings none.
  const bool offer_full_package =
      error_shown_before_ && fetcher() &&
      (phase <= kPhaseFetchingPrimaryPackage || package_will_be_downloaded_);
  error_shown_before_ = true;

  // Taken out before the page is shown: an Accept coming from the page would otherwise find the
  // old error and show it again instead of starting the backend.
  const PendingUIError error = std::move(*pending_error_);
  pending_error_.reset();
  window_->ShowError(l10n::GetLocalizedString(error.string_id, error.path), error.from_fetcher,
                     offer_full_package, error.message);
}

bool InstallerUIController::OfferCurrentUserInstall() {
  Settings* settings = this->settings();
  if (pending_error_->string_id != IDS_ELEVATION_FAILED ||
      settings->GetOperation() != InstallOperation::kInstall || !settings->GetAllUsers())
    return false;
  const bool default_folder =
      settings->GetInstallFolder() == settings->GetDefaultInstallFolder(kAllUsersDefaultSources);
  const bool has_write_access = settings->GetFolderDetails().HasWriteAccess();
  // A folder other than the default that cannot be written to would fail for the current user too,
  // so this case goes to the error page.
  if (!default_folder && !has_write_access) return false;

  LOG(INFO) << "Offering the user to switch to a Current User install";
  settings->SetAllUsers(false);
  // Only the default folder is swapped, and only if it would still need elevation for a single
  // user; another folder with write access stays as it is.
  if (default_folder &&
      GetSecurityUtils()->RequiresElevation(settings->GetAllUsers(), has_write_access)) {
    settings->SetInstallFolder(settings->GetDefaultInstallFolder(kInstallFolderFromStandard));
  }
  // OnAccept would show this error again if it were still set. If the changed settings are
  // fetching folder details, OnAccept merely notes the request and OnPathChanged carries on later.
  pending_error_.reset();
  OnAccept();
  return true;
}

void InstallerUIController::OnBackendProcessTerminated(const InstallerResult& result) {
  // A backend stopped for an error seen here (a failed download, say) ends
  // only because it was stopped, and may even end well: that error stays the
  // run's result and is what the user sees.
  if (!pending_error_) InstallerController::OnBackendProcessTerminated(result);
  VLOG(1) << "Installer termination reported";
  if (terminated()) {
    VLOG(2) << "UI already terminated";
    return;
  }
  if (result == kResultSuccess && !pending_error_) {
    VLOG(1) << "Installer terminated successfully. Finishing.";
    Finish();
    return;
  }
  // A bad end without a prior OnError gets a general message, so that HandlePendingError has
  // something to show. If the backend's own report comes within the 100 ms below, OnError puts it
  // in place of this one.
  if (!pending_error_) {
    const char* message = settings()->GetOperation() == InstallOperation::kUninstall
                              ? "Unreported uninstaller error."
                              : "Unreported installer error.";
    OnError(result, std::wstring(), message);
    LOG(ERROR) << message;
  }
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      [self = weak_factory_.GetWeakPtr()] {
        if (self && self->pending_error_) self->HandlePendingError();
      },
      kPendingErrorDelay);
}

void InstallerUIController::Finish() {
  // Comes first, so that a posted OnAccept or a delayed error page cannot act on a run that is
  // being taken down.
  weak_factory_.InvalidateWeakPtrs();
  if (window_) window_->RemoveObserver(this);
  if (!accepted_) settings()->RemoveObserver(this);
  // The window reports its last page as it goes, and Terminate closes the
  // statistics; the window shows the calculator's figure, so it goes first.
  window_.reset();
  progress_.reset();
  Terminate();
}

void InstallerUIController::OnCancel() {
  RecordStatsEvent<InstallationCancelledEvent>(kCancelledByUser, kStatsLevelDefault);
  Finish();
}

void InstallerUIController::OnRetry() {
  // Set before the refresh, so the request is in place however soon the details arrive;
  // OnPathChanged then posts OnAccept with fresh knowledge of the folder.
  accept_requested_ = true;
  settings()->RefreshFolderDetails();
}

void InstallerUIController::OnGetFullPackage() { DownloadFullPackage(); }

void InstallerUIController::DownloadFullPackage() {
  LOG(INFO) << "Obtaining full package";
  const std::wstring url = base::UTF8ToWide(GetFullPackageUrl());

  SHELLEXECUTEINFOW info = {sizeof(info)};
  info.fMask = SEE_MASK_DOENVSUBST;
  info.lpVerb = L"open";
  info.nShow = SW_SHOW;
  // Opening the address with the default browser would start the very
  // browser that failed to install.
  if (FolderBrowserInstallation(settings()->GetInstallFolder()).IsHandlerFor(L"http")) {
    VLOG(1) << "Downloading full package with IE";
    info.lpFile = kFallbackBrowser;
    info.lpParameters = url.c_str();
  } else {
    VLOG(1) << "Downloading full package with default browser";
    info.lpFile = url.c_str();
  }
  ::ShellExecuteExW(&info);

  RecordStatsEvent<InstallationCancelledEvent>(kCancelledForFullPackage, kStatsLevelDefault);
  Finish();
}

void InstallerUIController::OnTrackingDataActionsDone() {
  InstallerController::OnTrackingDataActionsDone();
  relay_->OnEnteringPhase(kPhasePackageComplete);
}

void InstallerUIController::OnEnteringPhase(int phase) {
  if (window_ && accepted_) window_->ShowPhaseStatus(relay_->GetCurrentPhase());
}

void InstallerUIController::NotifyPackageFetcherStatusChanged(int status) {
  switch (status) {
    case kFetcherFetchingDownloadUrl:
      VLOG(2) << "Package will be downloaded.";
      // Stays set for the rest of the run, so HandlePendingError can still offer the full
      // installer when a later phase fails.
      package_will_be_downloaded_ = true;
      relay_->OnEnteringPhase(kPhaseFetchingDownloadUrl);
      break;
    case kFetcherDownloadUrlFetched:
      relay_->OnEnteringPhase(kPhaseFetchingPrimaryPackage);
      break;
    case kFetcherFetchingAdditionalContent:
      relay_->OnEnteringPhase(kPhaseFetchingAdditionalContent);
      break;
    case kFetcherPackageReady:
      InstallerCommandLineOptions::GetInstance()->SetPackageDir(fetcher()->GetUnpackFolder());
      VLOG(1) << "Package fetched successfully.";
      relay_->OnEnteringPhase(kPhasePackageReady);
      // Covers an Accept that came before the package. When the package comes first, OnAccept sees
      // the phase and makes this call instead.
      if (accepted_) {
        VLOG(2) << "Got tracking data from status.";
        StartPrefOverridesFetch();
      }
      break;
    default:
      break;
  }
}

void InstallerUIController::NotifyPackageFetcherError(int error_type, std::string message,
                                                      std::vector<FetchRecord> records) {
  VLOG(1) << "Package fetcher failed.";
  if (fetcher()->RetryIfAllowed()) {
    relay_->OnEnteringPhase(kPhaseFetchingDownloadUrl);
    return;
  }
  fetcher_gave_up_ = true;
  // Nobody has asked for the installation yet, so no error page appears; fetcher_gave_up_ makes
  // the next OnAccept start the fetcher afresh.
  if (!accepted_) {
    LOG(WARNING) << "Exceeded maximum number of fetcher retries,"
                 << " we won't retry until user decides to.";
    return;
  }
  VLOG(1) << "Reporting fetcher error.";
  OnFetcherError(error_type, message, std::move(records));
  // The page does not appear here: ReportError stops the backend, and its end leads to the page
  // through OnBackendProcessTerminated.
  ReportError(
      {error_type == kFetcherErrorVersionCheck ? IDS_EXTRACTION_FAILED : IDS_DOWNLOAD_FAILED,
       std::wstring(), "Fetcher error", /*from_fetcher=*/true});
}

void InstallerUIController::SetTotalProgress(int total) { relay_->OnTotalSteps(total); }

void InstallerUIController::SetCurrentProgress(int current) { relay_->OnStepsDone(current); }

void InstallerUIController::RunUICallbackAndPostReply(
    UICallback callback, base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
    UICallbackReply reply) {
  LOG(INFO) << "Obtained UI callback request from fetcher";
  if (terminated()) {
    VLOG(1) << "UI has been terminated already.";
    reply_runner->PostTask(
        [reply = std::move(reply)]() mutable { std::move(reply).Run(ERROR_CANCELLED); });
    return;
  }
  // An error on its way to the page holds the request back too; it then runs when a later Accept
  // gets the backend started.
  if (accepted_ && !pending_error_) {
    VLOG(1) << "Run the callback at once.";
    DoRunUICallbackAndPostReply(std::move(callback), std::move(reply_runner), std::move(reply));
    return;
  }
  VLOG(1) << "Store callback information for later.";
  // The closure is kept in a member and destroyed with the controller, so it can hold a plain
  // this.
  pending_fetcher_request_ = [this, callback = std::move(callback),
                              reply_runner = std::move(reply_runner),
                              reply = std::move(reply)]() mutable {
    DoRunUICallbackAndPostReply(std::move(callback), std::move(reply_runner), std::move(reply));
  };
}

void InstallerUIController::DoRunUICallbackAndPostReply(
    UICallback callback, base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
    UICallbackReply reply) {
  // The callback runs right here, with the window as its parent if there is one, and holds up the
  // UI thread until it answers; only the reply is posted.
  const int result = std::move(callback).Run(window_ ? window_->GetHwnd() : nullptr);
  reply_runner->PostTask(
      [reply = std::move(reply), result]() mutable { std::move(reply).Run(result); });
}

std::unique_ptr<InstallerController> CreateUIController(
    std::unique_ptr<InstallerRunner> runner, std::unique_ptr<ProgressCalculator> progress,
    InstallProgressRelay* relay, Settings* settings) {
  return std::make_unique<InstallerUIController>(std::move(runner), std::move(progress), relay,
                                                 settings);
}

}  // namespace installer
