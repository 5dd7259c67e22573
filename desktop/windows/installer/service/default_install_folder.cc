#include "desktop/windows/installer/service/default_install_folder.h"

#include <windows.h>

#include <shlobj.h>
#include <versionhelpers.h>

#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/known_folders.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/product_names.h"

namespace installer {

namespace {

// {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}
constexpr KNOWNFOLDERID kUserProgramFiles = {
    0x5cd7aee2, 0x2219, 0x4a67, {0xb8, 0x5d, 0x6c, 0x9c, 0xe1, 0x56, 0x60, 0xcb}};

constexpr wchar_t kProgramsFolder[] = L"Programs";

// Lower is better; above kWorstUsablePriority is never chosen.
constexpr int kWorstUsablePriority = 6;
constexpr int kDesktopPriority = 5;

// By GetDriveTypeW's result, DRIVE_UNKNOWN (0) to DRIVE_RAMDISK (6).
constexpr int kDriveTypePriorities[] = {
    7,  // DRIVE_UNKNOWN
    8,  // DRIVE_NO_ROOT_DIR
    0,  // DRIVE_REMOVABLE
    3,  // DRIVE_FIXED
    1,  // DRIVE_REMOTE
    6,  // DRIVE_CDROM
    4,  // DRIVE_RAMDISK
};

// The value names that earlier releases remembered the folder under, in the
// order they are tried.
enum class LastPathName { kStreamX64, kStreamNumber, kStream, kPrimordial };

struct LastPathValue {
  LastPathName name;
  const char* label;
};

constexpr LastPathValue kLastPathValues[] = {
    {LastPathName::kStreamX64, "Install folder reg value [legacy x64]: "},
    {LastPathName::kStreamNumber, "Install folder reg value [standard]: "},
    {LastPathName::kStream, "Install folder reg value [pilot=ahead]: "},
    {LastPathName::kPrimordial, "Install folder reg value [primordial]: "},
};

std::wstring GetStreamLastPathValueName(const std::string& stream) {
  return kLastInstallPathPrefix + base::UTF8ToWide(stream) + kLastInstallPathSuffix;
}

// The value's name, or empty when this build does not read it.
std::wstring GetLastPathValueName(LastPathName name, Architecture architecture) {
  switch (name) {
    case LastPathName::kStreamX64:
      if (architecture != kArchitectureX64) return {};
      return GetStreamLastPathValueName(branding::GetStreamName()) + kLastInstallPathX64Suffix;
    case LastPathName::kStreamNumber:
      return GetStreamLastPathValueName(branding::GetStreamNameByNumber(branding::GetChannel()));
    case LastPathName::kStream:
      return GetStreamLastPathValueName(branding::GetStreamName());
    case LastPathName::kPrimordial:
      if (branding::GetChannel() != branding::kStreamSteady) return {};
      return L"Last install path";
  }
  return {};
}

base::FilePath ReadRememberedValue(Architecture architecture) {
  std::unique_ptr<OsRegistryKey> key =
      GetOsServices()->OpenRegistryKey(HKEY_CURRENT_USER, GetProductRegistryKey(), KEY_READ);
  if (!key->IsValid()) return {};
  for (const LastPathValue& value : kLastPathValues) {
    std::wstring name = GetLastPathValueName(value.name, architecture);
    std::wstring text;
    if (name.empty() || !key->ReadValue(name.c_str(), &text)) continue;
    VLOG(1) << value.label << text;
    base::FilePath path(text);
    if (!path.IsAbsolute() || !base::DirectoryExists(path)) return {};
    return path.StripTrailingSeparators();
  }
  return {};
}

base::FilePath GetVisibleProductFolderName() {
  return base::FilePath(base::UTF8ToWide(branding::GetVisibleProductName()));
}

base::FilePath GetCurrentUserProgramsFolder() {
  base::FilePath programs;
  if (::IsWindows7OrGreater() &&
      GetKnownFolderPath(kUserProgramFiles, CSIDL_LOCAL_APPDATA, &programs, true)) {
    return programs;
  }
  // Before Windows 7, and where the known folder is refused, the per-user
  // programs folder is the one that Windows 7 itself places there.
  base::PathService::Get(base::DIR_LOCAL_APP_DATA, &programs);
  return programs.empty() ? programs : programs.Append(kProgramsFolder);
}

}  // namespace

base::FilePath ReadLastInstallPath(Architecture architecture) {
  base::FilePath path = ReadRememberedValue(architecture);
  VLOG(1) << "Install folder from reg value " << path.value();
  return path;
}

std::optional<base::FilePath> FindStandaloneDefault(bool autoupdate) {
  if (autoupdate) return std::nullopt;
  base::FilePath folder_name = GetVisibleProductFolderName();
  struct Candidate {
    int priority;
    base::FilePath folder;
  };
  std::vector<Candidate> candidates;
  std::unique_ptr<OsDriveEnumerator> drives = GetOsServices()->GetDrives();
  while (std::unique_ptr<OsDrive> drive = drives->Advance()) {
    UINT type = drive->GetDriveType();
    if (type >= std::size(kDriveTypePriorities) || !drive->HasMedia()) continue;
    candidates.push_back({kDriveTypePriorities[type], drive->GetRoot().Append(folder_name)});
  }
  base::FilePath desktop;
  if (base::PathService::Get(base::DIR_USER_DESKTOP, &desktop) && !desktop.empty())
    candidates.push_back({kDesktopPriority, desktop.Append(folder_name)});
  LOG(INFO) << "Found " << candidates.size() << " paths for standalone install mode.";

  const Candidate* best = nullptr;
  for (const Candidate& candidate : candidates) {
    if (!best || candidate.priority < best->priority) best = &candidate;
  }
  if (!best || best->priority > kWorstUsablePriority) return std::nullopt;
  return best->folder;
}

base::FilePath GetDefaultInstallFolderFor(int sources, Architecture architecture, bool all_users,
                                          bool copy_only,
                                          const InstallFolderCandidates& candidates) {
  VLOG(2) << "Retrieving default installation folder path";
  VLOG(2) << " - Using command line: " << ((sources & kInstallFolderFromCommandLine) ? 1 : 0);
  VLOG(2) << " - Using the registry: " << ((sources & kInstallFolderFromRegistry) ? 1 : 0);
  VLOG(2) << " - Using the standard folder: " << ((sources & kInstallFolderFromStandard) ? 1 : 0);
  if ((sources & kInstallFolderFromCommandLine) && !candidates.command_line.empty())
    return candidates.command_line;
  VLOG(2) << "Default install folder: not from command line";
  if (!(sources & kInstallFolderFromRegistry) || copy_only) {
    VLOG(2) << "Default install folder: not from registry";
  } else if (!candidates.registry.empty()) {
    return candidates.registry;
  }
  if (!(sources & kInstallFolderFromStandard)) return {};

  base::FilePath base_folder;
  if (all_users) {
    VLOG(2) << "Default install folder: for all users";
    base::PathService::Get(
        architecture == kArchitectureX64 ? base::DIR_PROGRAM_FILES6432 : base::DIR_PROGRAM_FILESX86,
        &base_folder);
  } else if (copy_only) {
    VLOG(2) << "Default install folder: for all standalone";
    // The candidate already ends with the product's name.
    return candidates.standalone.value_or(base::FilePath());
  } else {
    VLOG(2) << "Default install folder: for current user";
    base_folder = GetCurrentUserProgramsFolder();
  }
  if (base_folder.empty()) return {};
  return base_folder.Append(GetVisibleProductFolderName());
}

}  // namespace installer
