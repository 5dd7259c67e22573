#include "desktop/windows/installer/common/installer_command_line_options.h"

#include <string>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/guid.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "crash_reporter/crash_client_config.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/utils/installer_utils.h"

namespace installer {

namespace {

// The fetcher writes this entry into a package folder once the package
// passed its checks.
constexpr wchar_t kPackageReadyName[] = L"ready";
constexpr char kOtdPairSeparator[] = ",";
constexpr char kOtdKeySeparator = ':';

// The first folder "<prefix>*" beside |prefix| that holds a "ready" entry.
base::FilePath FindReadyPackageDir(const base::FilePath& prefix) {
  base::FileEnumerator folders(prefix.DirName(), false, base::FileEnumerator::DIRECTORIES,
                               prefix.BaseName().value() + L"*");
  for (base::FilePath folder = folders.Next(); !folder.empty(); folder = folders.Next()) {
    if (base::PathExists(folder.Append(kPackageReadyName))) return folder;
  }
  return base::FilePath();
}

}  // namespace

InstallerCommandLineOptions::InstallerCommandLineOptions(std::unique_ptr<TrackingBlob> tracking,
                                                         const base::CommandLine* command_line)
    : tracking_(std::move(tracking)),
      command_line_(command_line),
      backend_(command_line->HasSwitch(switches::kBackend)) {
  ReadPackageSwitches();
  if (backend_) {
    // A backend belongs to the session of the front end that started it.
    inside_package_ = command_line_->HasSwitch(switches::kInsidePackage);
    session_guid_ = command_line_->GetSwitchValueASCII(switches::kSessionGuid);
  } else {
    inside_package_ = GetInstallerUtils()->IsRunningInsidePackage();
    session_guid_ = base::GenerateGUID();
  }
  ReadTrackingSwitches();
}

InstallerCommandLineOptions::~InstallerCommandLineOptions() = default;

InstallerCommandLineOptions* InstallerCommandLineOptions::GetInstance() {
  static InstallerCommandLineOptions* const instance = new InstallerCommandLineOptions(
      std::make_unique<TrackingBlob>(), base::CommandLine::ForCurrentProcess());
  return instance;
}

void InstallerCommandLineOptions::ReadPackageSwitches() {
  if (command_line_->HasSwitch(switches::kPackageDir)) {
    package_dir_ = command_line_->GetSwitchValuePath(switches::kPackageDir);
  } else if (command_line_->HasSwitch(switches::kPackageDirPrefix)) {
    package_dir_prefix_ = command_line_->GetSwitchValuePath(switches::kPackageDirPrefix);
  } else if (command_line_->HasSwitch(switches::kWaitForPackage)) {
    package_dir_ = command_line_->GetSwitchValuePath(switches::kWaitForPackage);
  } else if (backend_) {
    base::PathService::Get(base::DIR_EXE, &package_dir_);
  }
}

void InstallerCommandLineOptions::ReadTrackingSwitches() {
  if (command_line_->HasSwitch(switches::kServerTrackingBlob))
    tracking_->Parse(command_line_->GetSwitchValueASCII(switches::kServerTrackingBlob));

  for (const std::string& pair :
       base::SplitString(command_line_->GetSwitchValueASCII(switches::kOtd), kOtdPairSeparator,
                         base::WhitespaceHandling::kKeep, base::SplitResult::kNonEmpty)) {
    const size_t separator = pair.find(kOtdKeySeparator);
    // An empty key is stored as given: the tracking data passes on what the
    // campaign sent.
    if (separator == std::string::npos) continue;
    tracking_->SetString(std::string_view(pair).substr(0, separator),
                         std::string_view(pair).substr(separator + 1));
  }

  const std::string medium = command_line_->GetSwitchValueASCII(switches::kMedium);
  if (!medium.empty()) tracking_->SetString(kTrackingMediumPath, medium);
  const std::string install_id = command_line_->GetSwitchValueASCII(switches::kNiuid);
  if (!install_id.empty()) tracking_->SetString(kTrackingInstallIdPath, install_id);
}

void InstallerCommandLineOptions::AppendSwitches(base::CommandLine* command_line) const {
  if (ForwardsPackageDir()) {
    std::lock_guard<std::mutex> guard(package_lock_);
    if (!package_dir_.empty())
      command_line->AppendSwitchPath(switches::kPackageDir, package_dir_);
    else if (!package_dir_prefix_.empty())
      command_line->AppendSwitchPath(switches::kPackageDirPrefix, package_dir_prefix_);
  }
  if (inside_package_) command_line->AppendSwitch(switches::kInsidePackage);
  if (!session_guid_.empty())
    command_line->AppendSwitchASCII(switches::kSessionGuid, session_guid_);
  if (IsFixDownloadableResources()) command_line->AppendSwitch(switches::kFixDownloadableResources);
  const std::string tracking = tracking_->Serialize();
  if (!tracking.empty()) command_line->AppendSwitchASCII(switches::kServerTrackingBlob, tracking);
  if (IsAutoupdate()) command_line->AppendSwitch(switches::kAutoupdate);
  if (IsSilent()) command_line->AppendSwitch(switches::kSilent);
}

base::FilePath InstallerCommandLineOptions::GetPackageDir() {
  std::lock_guard<std::mutex> guard(package_lock_);
  if (package_dir_.empty() && !package_dir_prefix_.empty())
    package_dir_ = FindReadyPackageDir(package_dir_prefix_);
  return package_dir_;
}

base::FilePath InstallerCommandLineOptions::GetStoredPackageDir() const {
  std::lock_guard<std::mutex> guard(package_lock_);
  return package_dir_;
}

base::FilePath InstallerCommandLineOptions::GetPackageDirPrefix() const {
  std::lock_guard<std::mutex> guard(package_lock_);
  return package_dir_prefix_;
}

void InstallerCommandLineOptions::SetPackageDir(const base::FilePath& package_dir) {
  std::lock_guard<std::mutex> guard(package_lock_);
  package_dir_ = package_dir;
}

void InstallerCommandLineOptions::SetPackageDirPrefix(const base::FilePath& prefix) {
  std::lock_guard<std::mutex> guard(package_lock_);
  package_dir_prefix_ = prefix;
}

bool InstallerCommandLineOptions::IsAutoupdate() const {
  return command_line_->HasSwitch(switches::kAutoupdate);
}

bool InstallerCommandLineOptions::IsSilent() const {
  return command_line_->HasSwitch(switches::kSilent);
}

bool InstallerCommandLineOptions::IsUninstall() const {
  return command_line_->HasSwitch(switches::kUninstall);
}

bool InstallerCommandLineOptions::ForwardsPackageDir() const {
  return !backend_ || command_line_->HasSwitch(switches::kPackageDir) ||
         command_line_->HasSwitch(switches::kPackageDirPrefix);
}

bool InstallerCommandLineOptions::IsFixDownloadableResources() const {
  return command_line_->HasSwitch(switches::kFixDownloadableResources);
}

bool IsAutoupdate() { return InstallerCommandLineOptions::GetInstance()->IsAutoupdate(); }

bool IsSilent() { return InstallerCommandLineOptions::GetInstance()->IsSilent(); }

bool IsUninstall() { return InstallerCommandLineOptions::GetInstance()->IsUninstall(); }

TrackingBlob* GetTrackingDataStore() {
  return InstallerCommandLineOptions::GetInstance()->GetTrackingDataStore();
}

void AppendCrashReporterPid(base::CommandLine* command_line) {
  // The reporter that serves this process, whether this process started it
  // or was told of it, serves its children too.
  uint32_t reporter_pid = crash_reporter::CrashClientConfig::GetInstance().crash_reporter_pid();
  if (reporter_pid != 0)
    command_line->AppendSwitchASCII(switches::kCrashReporterPid, std::to_string(reporter_pid));
}

}  // namespace installer
