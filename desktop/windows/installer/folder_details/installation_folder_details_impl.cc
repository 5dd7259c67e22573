#include "desktop/windows/installer/folder_details/installation_folder_details_impl.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <utility>

#include "base/base_paths.h"
#include "base/features/list_feature_reader.h"
#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/common/taskband_utils_impl.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/browser_prefs_keys.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/installed_browser.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/shortcut_target.h"
#include "desktop/windows/installer/service/taskband_utils.h"
#include "desktop/windows/installer/service/win32_path.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"

namespace installer {

namespace {

constexpr int64_t kBytesPerMegabyte = 1024 * 1024;
// What an installation needs on its own volume, and again on the volume of
// the temporary folder where the package is unpacked.
constexpr int64_t kRequiredMegabytesPerVolume = 200;
constexpr wchar_t kHttpProtocol[] = L"http";

// Whether files can be created in |path|: it opens as a folder for adding.
bool CanAddFiles(const base::FilePath& path) {
  base::win::ScopedFileHandle folder(::CreateFileW(
      path.value().c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return folder.is_valid();
}

std::wstring GetVolume(const base::FilePath& path) {
  std::vector<std::wstring> components = path.GetComponents();
  if (components.empty()) return {};
  std::wstring volume = components.front();
  for (wchar_t& c : volume) c = base::ToUpperASCII(c);
  return volume;
}

RecordedChoice ReadRecordedChoice(const JsonPrefStore& prefs, std::string_view name) {
  const base::Value* value = nullptr;
  if (!prefs.GetValue(name, &value) || !value->is_bool()) return kChoiceNotRecorded;
  return value->GetBool() ? kChoiceOn : kChoiceOff;
}

std::wstring ReadText(const JsonPrefStore& prefs, std::string_view name) {
  const base::Value* value = nullptr;
  if (!prefs.GetValue(name, &value) || !value->is_string()) return {};
  return base::UTF8ToWide(value->GetString());
}

// A status names no shortcuts, keys or handlers of its own for a copy; one
// that does is not a copy, whatever it says.
void NormaliseStatusFlags(InstallationStatus* status) {
  status->copy_only = status->copy_only && status->hklm_keys.empty() && status->hkcu_keys.empty() &&
                      status->desktop_shortcut.empty() && status->start_menu_shortcut.empty() &&
                      status->quick_launch_shortcut.empty();
  status->all_users = !status->copy_only && (status->all_users || !status->hklm_keys.empty());
}

std::unique_ptr<InstallationFolderDetails> MakeDefaultDetails() {
  return std::make_unique<InstallationFolderDetailsImpl>(std::make_unique<TaskbandUtilsImpl>());
}

std::atomic<InstallationFolderDetailsFactory> g_details_factory{&MakeDefaultDetails};

}  // namespace

std::unique_ptr<InstallationFolderDetails> CreateInstallationFolderDetails() {
  return g_details_factory.load()();
}

InstallationFolderDetailsFactory SetInstallationFolderDetailsFactory(
    InstallationFolderDetailsFactory factory) {
  return g_details_factory.exchange(factory);
}

InstallationFolderDetailsImpl::InstallationFolderDetailsImpl(
    std::unique_ptr<TaskbandUtils> taskband_utils)
    : taskband_utils_(std::move(taskband_utils)) {}

InstallationFolderDetailsImpl::~InstallationFolderDetailsImpl() = default;

bool InstallationFolderDetailsImpl::IsFeatureEnabled(std::string_view name) const {
  return features_.IsEnabled(name);
}

int64_t InstallationFolderDetailsImpl::GetFreeDiskSpace(const base::FilePath& root) const {
  ULARGE_INTEGER available = {};
  if (!::GetDiskFreeSpaceExW(root.value().c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

void InstallationFolderDetailsImpl::Initialize(const base::FilePath& path, int recovery_mode) {
  VLOG(1) << "Initializing status: " << path.value() << " with recovery mode " << recovery_mode;
  path_ = path;
  status_ = kFolderInvalid;
  has_starter_ = false;
  status_error_ = InstallerError();
  status_file_text_.clear();
  status_record_.reset();

  if (!CheckPath()) return;
  if (base::DirectoryExists(path_)) {
    if (!InspectFolder(recovery_mode)) return;
  } else if (!FindNearestExistingFolder()) {
    return;
  }
  CheckFreeSpace();
  status_ = low_space_volumes_.empty() ? kFolderUsable : kFolderNotEnoughSpace;
  ReadInstallationDetails();
}

bool InstallationFolderDetailsImpl::CheckPath() {
  if (path_.empty()) {
    VLOG(1) << "Path is empty";
    return false;
  }
  if (!IsValidWin32Path(path_.value(), true)) {
    VLOG(1) << "Path is not a valid Win32 path";
    return false;
  }
  if (!path_.IsAbsolute()) {
    VLOG(1) << "Path is relative";
    return false;
  }
  if (base::PathExists(path_) && !base::DirectoryExists(path_)) {
    VLOG(1) << "Path is a file path";
    return false;
  }
  if (!CanAddFiles(path_)) {
    std::wstring root = path_.value().substr(0, 3);
    switch (::GetDriveTypeW(root.c_str())) {
      case DRIVE_NO_ROOT_DIR:
        VLOG(1) << "Drive not found " << root;
        return false;
      case DRIVE_CDROM:
        VLOG(1) << "Path is to a non-writable CD-ROM";
        return false;
    }
  }
  return true;
}

bool InstallationFolderDetailsImpl::InspectFolder(int recovery_mode) {
  VLOG(1) << "Path is a folder";
  nearest_folder_ = path_;
  if (std::unique_ptr<InstallationStatusLoader> loader = CreateInstallationStatusLoader())
    status_record_ = loader->Load(path_, recovery_mode, &status_error_, &status_file_text_);
  if (status_record_) {
    VLOG(1) << "Path is an existing installation";
    NormaliseStatusFlags(status_record_.get());
  } else {
    VLOG(1) << "Path is not an existing installation";
    has_starter_ = base::PathExists(path_.Append(kStarterFileName));
  }
  return true;
}

bool InstallationFolderDetailsImpl::FindNearestExistingFolder() {
  for (base::FilePath parent = path_.DirName(); parent != path_; parent = parent.DirName()) {
    if (base::DirectoryExists(parent)) {
      VLOG(1) << "Path is valid";
      nearest_folder_ = parent;
      return true;
    }
    if (base::PathExists(parent)) {
      VLOG(1) << "Path is child of a file (invalid)";
      return false;
    }
    // DirName of a root is the root itself.
    if (parent.DirName() == parent) break;
  }
  VLOG(1) << "Path is a root folder that's not valid"
          << "(probably invalid drive letter)";
  return false;
}

void InstallationFolderDetailsImpl::CheckFreeSpace() {
  std::map<std::wstring, int64_t> required;
  base::FilePath temp;
  if (base::PathService::Get(base::DIR_TEMP, &temp))
    required[GetVolume(temp)] += kRequiredMegabytesPerVolume;
  required[GetVolume(path_)] += kRequiredMegabytesPerVolume;
  low_space_volumes_.clear();
  for (const auto& [volume, megabytes] : required) {
    int64_t free_bytes = GetFreeDiskSpace(base::FilePath(volume + L"\\"));
    if (free_bytes < 0) continue;
    if (free_bytes / kBytesPerMegabyte < megabytes)
      low_space_volumes_.push_back({volume, megabytes});
  }
}

void InstallationFolderDetailsImpl::ReadInstallationDetails() {
  if (status_record_) TestShortcuts();
  // A folder short of space is still fit for an uninstallation, whose
  // elevation depends on the access it has.
  if (status_ != kFolderInvalid) {
    VLOG(1) << "Determining write access";
    DWORD access = nearest_folder_ == path_ ? kFolderReadWriteExecuteAccess : FILE_ADD_SUBDIRECTORY;
    has_write_access_ =
        GetSecurityUtils()->HasAccess(nearest_folder_.value(), SE_FILE_OBJECT, access);
  }
  if (!status_record_) return;

  std::unique_ptr<InstalledBrowser> browser = OpenInstalledBrowser(path_, status_record_.get());
  VLOG(1) << "Determining whether we handled http";
  is_http_handler_ = browser && browser->IsHandlerOf(kHttpProtocol);
  VLOG(1) << "Reading existing tracking data";
  if (!base::ReadFileToString(path_.Append(kServerTrackingDataFileName), &tracking_data_))
    tracking_data_.clear();
  if (base::PathExists(path_.Append(kInstallerPrefsFileName))) ReadInstallerPrefs(browser.get());
}

void InstallationFolderDetailsImpl::TestShortcuts() {
  VLOG(1) << "Testing shortcuts";
  // Resolving shortcuts is COM; a worker thread has no apartment of its own.
  base::win::ScopedCOMInitializer com;
  base::FilePath executable = base::FilePath(base::UTF8ToWide(GetBrowserExeName()));
  TestShortcutsFor(path_.Append(kStarterFileName), true);
  TestShortcutsFor(path_.Append(executable), false);
  // The sub-folder was read from a file: only one inside the folder counts.
  if (base::IsContainedRelativePath(status_record_->subfolder.value()))
    TestShortcutsFor(path_.Append(status_record_->subfolder).Append(executable), false);

  if (start_menu_folder_.empty()) {
    base::FilePath programs;
    if (base::PathService::Get(base::DIR_START_MENU, &programs)) {
      base::FilePath folder =
          programs.Append(base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName()));
      if (base::DirectoryExists(folder)) start_menu_folder_ = folder;
    }
  }
}

void InstallationFolderDetailsImpl::TestShortcutsFor(const base::FilePath& target,
                                                     bool own_target) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!base::PathExists(target) || !GetFileInformation(target, &information)) return;
  const InstallationStatus& status = *status_record_;
  struct ShortcutTest {
    const base::FilePath& shortcut;
    bool* found;
    bool* for_other_target;
  } const kShortcuts[] = {
      {status.desktop_shortcut, &has_desktop_shortcut_, &desktop_for_other_target_},
      {status.start_menu_shortcut, &has_start_menu_shortcut_, &start_menu_for_other_target_},
      {status.quick_launch_shortcut, &has_quick_launch_shortcut_, &quick_launch_for_other_target_},
  };
  for (const ShortcutTest& test : kShortcuts) {
    if (*test.found) continue;
    // The Start screen of Windows 8 and later keeps a copy of its own, which
    // is only brought up to date by making the shortcut again.
    if (test.found == &has_start_menu_shortcut_ &&
        base::win::GetVersion() >= base::win::VERSION_WIN8) {
      start_menu_for_other_target_ = true;
    }
    if (IsShortcutTo(test.shortcut, target, &information)) {
      *test.found = true;
      if (!own_target) *test.for_other_target = true;
    }
  }
  if (taskband_utils_ && pinned_items_.empty()) {
    taskband_utils_->FindPinnedShortcuts(target, status.app_id, &information, &pinned_items_);
    taskband_utils_->FindPinnedShortcuts(target, status.GetSecondaryAppId(), &information,
                                         &secondary_pinned_items_);
    if (!own_target && (!pinned_items_.empty() || !secondary_pinned_items_.empty()))
      pinned_for_other_target_ = true;
  }
}

void InstallationFolderDetailsImpl::ReadInstallerPrefs(InstalledBrowser* browser) {
  VLOG(1) << "Reading existing prefs";
  std::shared_ptr<JsonPrefStore> prefs =
      PrefStorePool::GetInstance()->OpenJsonPrefStore(path_.Append(kInstallerPrefsFileName));
  single_profile_ = ReadRecordedChoice(*prefs, kSingleProfilePref);
  import_browser_data_ = ReadRecordedChoice(*prefs, kImportBrowserDataPref);
  enable_stats_ = ReadRecordedChoice(*prefs, kEnableStatsPref);
  language_ = ReadText(*prefs, kLanguagePref);
  welcome_url_ = ReadText(*prefs, kWelcomeUrlPref);

  VLOG(1) << "Reading existing experiments status";
  const base::Value* experiments = nullptr;
  if (prefs->GetValue(kAllInstallerExperimentsPref, &experiments) && experiments->is_list()) {
    RegisterInstallerFeatures(&features_);
    base::ListFeatureReader reader(experiments->GetList());
    features_.Initialize(&reader);
    if (features_.IsEnabled(kFeatureExperimentTest))
      LOG(INFO) << "Test experiment was enabled in install folder.";
  }

  VLOG(1) << "Finding current user profile";
  if (browser) profile_folder_ = browser->GetProfileFolder();
  if (profile_folder_.empty()) return;
  base::FilePath local_state = profile_folder_.Append(kLocalStateFileName);
  if (!base::PathExists(local_state)) return;
  std::shared_ptr<JsonPrefStore> profile_prefs =
      PrefStorePool::GetInstance()->OpenJsonPrefStore(local_state);
  if (profile_prefs->GetReadError() != JsonPrefStore::PREF_READ_ERROR_NONE) return;
  VLOG(1) << "Obtaining current user language";
  std::wstring locale = ReadText(*profile_prefs, kAppLocalePref);
  if (!locale.empty()) language_ = locale;
}

}  // namespace installer
