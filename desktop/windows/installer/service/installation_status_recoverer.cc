/*
 * Pieces an InstallationStatus together from the registry, the disk and the shell's shortcuts. The
 * uninstall entry comes first, because it tells a per-user installation from a machine-wide one,
 * and that answer picks the shortcut folders and the registry root searched later. The newest
 * complete version folder then gives the subfolder, the version and the file list. A missing
 * entry, version folder or required file ends the recovery with no status, while absent shortcuts,
 * root files and registry values are just left out. The one shared recoverer and its factory sit
 * behind a mutex.
 */
#include "desktop/windows/installer/service/installation_status_recoverer.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/contained_path.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch_lock.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/shortcut.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/service/win32_path.h"

namespace installer {

namespace {

// Marks a version folder that an interrupted installation left unfinished.
constexpr char kVersionSwitch[] = "version";
constexpr wchar_t kAssetsFolderName[] = L"Assets";
constexpr const wchar_t* kRecordedRootFiles[] = {L"Resources.pri",
                                                 L"starter.visualelementsmanifest.xml"};
// Bounds on the dot-separated pieces of a version folder's name: 24.1.0.2000 has four, and one
// more is accepted.
constexpr size_t kMinVersionPieces = 4;
constexpr size_t kMaxVersionPieces = 5;

std::wstring GetBrowserExeFileName() { return base::UTF8ToWide(GetBrowserExeName()); }

// The files without which a version folder is no installed version.
std::vector<std::wstring> GetRequiredVersionFiles() {
  return {GetBrowserExeFileName(), kSetupFileName};
}

// Fills in the registry rows as the installation in |folder| would have
// written them. Nothing is recorded while it is in use.
class RecoveryPlaceholderResolver : public PlaceholderValueResolver {
 public:
  RecoveryPlaceholderResolver(const base::FilePath& folder, std::wstring uninstall_key)
      : folder_(folder.value()),
        product_(base::UTF8ToWide(branding::GetProductName())),
        prog_id_(base::UTF8ToWide(branding::GetProgId())),
        stream_(base::UTF8ToWide(branding::GetStreamName())),
        uninstall_key_(std::move(uninstall_key)),
        executable_(GetBrowserExeFileName()) {}

  // Null because RecoverRegistryKeys builds the records itself and uses this resolver only to
  // expand names.
  std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override { return nullptr; }

 private:
  // Answers just the placeholders that follow from the folder, the branding and the uninstall
  // entry; the others have no value here.
  std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) override {
    switch (placeholder) {
      case Placeholder::kInstallFolder:
        return folder_;
      case Placeholder::kProduct:
        return product_;
      case Placeholder::kStream:
        return stream_;
      case Placeholder::kUninstall:
        return uninstall_key_;
      case Placeholder::kProgId:
        return prog_id_;
      case Placeholder::kExecutable:
        return executable_;
      default:
        return std::nullopt;
    }
  }

  // Worked out once in the constructor, since a single resolver serves all rows of the registry
  // table.
  const std::wstring folder_;
  const std::wstring product_;
  const std::wstring prog_id_;
  const std::wstring stream_;
  // The whole key path below the root, as the installation's own resolver
  // gives it: the rows name the entry by this placeholder alone.
  const std::wstring uninstall_key_;
  const std::wstring executable_;
};

bool IsSameFolder(const base::FilePath& a, const base::FilePath& b) {
  return base::FilePath::CompareEqualIgnoreCase(a.StripTrailingSeparators().value(),
                                                b.StripTrailingSeparators().value());
}

// Finds the uninstall entry whose install location is |folder|; it must be
// the only one, or it cannot be told which installation the folder is.
bool FindUninstallEntry(const base::FilePath& folder, bool* all_users, std::wstring* sub_key_name) {
  struct Location {
    HKEY root;
    REGSAM view;
  };
  // The per-user root has to come first: the loop below goes on after a match there but returns at
  // once on a machine-wide one. View 0 is enough for it, as the uninstall key under
  // HKEY_CURRENT_USER is not split into 32-bit and 64-bit parts.
  std::vector<Location> locations = {{HKEY_CURRENT_USER, 0}};
  // A 32-bit Windows has a single registry view, so the 64-bit one is asked for only elsewhere.
  if (base::win::OSInfo::GetInstance().architecture() != base::win::OSInfo::X86_ARCHITECTURE)
    locations.push_back({HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY});
  locations.push_back({HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY});

  const std::wstring product = base::UTF8ToWide(branding::GetProductName());
  const std::wstring company = base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName());
  bool found = false;
  for (const Location& location : locations) {
    std::unique_ptr<OsRegistryKey> uninstall = GetOsServices()->OpenRegistryKey(
        location.root, GetUninstallRegistryKey(), KEY_READ | location.view);
    // A root or view without an uninstall key is no error; the next one is tried.
    if (!uninstall || !uninstall->IsValid()) continue;
    std::unique_ptr<OsRegistrySubKeyEnumerator> sub_keys = uninstall->GetSubKeys();
    if (!sub_keys) continue;
    for (std::unique_ptr<OsRegistryKey> key = sub_keys->Advance(); key; key = sub_keys->Advance()) {
      std::wstring publisher, location_value;
      // Key name and publisher are compared as prefixes, so text after the product or company name
      // does no harm. The tests run from cheap to dear: values are read only from keys whose name
      // fits, and an entry lacking either value is passed over.
      if (!base::StartsWith(key->GetName(), product) ||
          !key->ReadValue(kUninstallPublisherValue, &publisher) ||
          !base::StartsWith(publisher, company) ||
          !key->ReadValue(kUninstallLocationValue, &location_value) ||
          !IsSameFolder(base::FilePath(location_value), folder)) {
        continue;
      }
      // Reached with |found| set when a per-user entry matched and a machine-wide one now names
      // the same folder. The outputs still hold the per-user answer at this point, so they mean
      // nothing when the result is false.
      if (found) {
        LOG(WARNING) << "Two uninstall entries name " << folder;
        return false;
      }
      found = true;
      *all_users = location.root == HKEY_LOCAL_MACHINE;
      *sub_key_name = key->GetName();
      // The per-user root has been walked by now, so a machine-wide match settles the search. A
      // per-user match only leaves this key, and the machine-wide views still get their turn to
      // contradict it.
      if (*all_users) return true;
      break;
    }
  }
  return found;
}

struct VersionFolder {
  std::wstring name;
  int major;
  base::FileTime last_modified;
};

// Accepts names such as 24.1.0.2000 (|major| becomes 24) and 24.1.0.2000_1, and turns down 24.1,
// which has too few pieces, and Assets. Underscores pass the character check, but one in the first
// piece makes StringToInt fail, as does a number too large for an int.
bool IsVersionFolderName(const std::wstring& name, int* major) {
  std::vector<std::wstring> pieces =
      base::SplitString(name, L".", base::WhitespaceHandling::kTrim, base::SplitResult::kNonEmpty);
  if (pieces.size() < kMinVersionPieces || pieces.size() > kMaxVersionPieces) return false;
  for (const std::wstring& piece : pieces) {
    for (wchar_t c : piece) {
      if (!(c >= L'0' && c <= L'9') && c != L'_') return false;
    }
  }
  return base::StringToInt(pieces[0], major);
}

bool FindNewestVersionFolder(const base::FilePath& folder, base::FilePath* subfolder,
                             std::string* version) {
  std::vector<VersionFolder> candidates;
  base::FileEnumerator enumerator(folder, false, base::FileEnumerator::DIRECTORIES);
  for (base::FilePath path = enumerator.Next(); !path.empty(); path = enumerator.Next()) {
    const std::wstring name = path.BaseName().value();
    int major = 0;
    // A folder that still holds kFilesListFileName is passed over, however complete it looks
    // otherwise.
    if (!IsVersionFolderName(name, &major) || base::PathExists(path.Append(kFilesListFileName)))
      continue;
    const std::vector<std::wstring> required = GetRequiredVersionFiles();
    if (!std::all_of(required.begin(), required.end(),
                     [&](const std::wstring& file) { return base::PathExists(path.Append(file)); }))
      continue;
    // The time is copied now because the enumerator's info describes only the entry returned last.
    candidates.push_back({name, major, enumerator.GetInfo().GetLastModifiedTime()});
  }
  if (candidates.empty()) return false;
  const VersionFolder& newest = *std::min_element(
      candidates.begin(), candidates.end(), [](const VersionFolder& a, const VersionFolder& b) {
        if (a.major != b.major) return a.major > b.major;
        return a.last_modified > b.last_modified;
      });
  *subfolder = base::FilePath(newest.name);

  // The version is what the folder's own setup program prints, not the folder's name.
  base::CommandLine command_line(folder.Append(newest.name).Append(kSetupFileName));
  command_line.AppendSwitch(kVersionSwitch);
  base::AutoLock lock(base::GetProcessLaunchLock());
  // Cleared first, so that text already in |version| cannot pass for output. The result of the
  // call is not looked at: no output is what counts as failure.
  version->clear();
  GetOsServices()->GetAppOutput(command_line, version);
  return !version->empty();
}

// The empty text needs its own test, since all_of is true for an empty range.
bool IsNumber(std::wstring_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Takes the first fitting .lnk file directly in |shortcut_folder|, without going into subfolders.
// When none fits, neither output is touched.
bool FindShortcutInFolder(const base::FilePath& folder, const base::FilePath& shortcut_folder,
                          base::FilePath* shortcut, std::wstring* app_id) {
  base::FileEnumerator enumerator(shortcut_folder, false, base::FileEnumerator::FILES, L"*.lnk");
  for (base::FilePath path = enumerator.Next(); !path.empty(); path = enumerator.Next()) {
    base::win::ShortcutProperties properties;
    // Only links whose target lies below the installation folder count, whatever the shortcut
    // itself is called.
    if (!base::win::ResolveShortcutProperties(path, &properties) || !properties.target ||
        !IsParentFolderIgnoringCase(folder, *properties.target)) {
      continue;
    }
    // The installer gives its shortcuts an id ending in the installation's
    // own number; a shortcut with another id is somebody else's. One whose
    // id cannot be read (some shells keep none) still starts a program of
    // the installation, and would point at nothing once it is gone.
    if (!properties.app_id) {
      *shortcut = path;
      // |app_id| is left alone here, so a number found through an earlier shortcut folder
      // survives.
      return true;
    }
    std::vector<std::wstring> pieces = base::SplitString(
        *properties.app_id, L".", base::WhitespaceHandling::kTrim, base::SplitResult::kNonEmpty);
    // An id of the form Name.1700000000 yields 1700000000; one that ends in a word makes the
    // search go on with the next link.
    if (pieces.empty() || !IsNumber(pieces.back())) continue;
    *shortcut = path;
    *app_id = pieces.back();
    return true;
  }
  return false;
}

void FindShortcuts(const base::FilePath& folder, bool all_users, InstallationStatus* status) {
  const struct {
    int folder_key;
    base::FilePath InstallationStatus::*field;
  } kShortcutFolders[] = {
      {all_users ? base::DIR_COMMON_DESKTOP : base::DIR_USER_DESKTOP,
       &InstallationStatus::desktop_shortcut},
      {base::DIR_USER_QUICK_LAUNCH, &InstallationStatus::quick_launch_shortcut},
      {all_users ? base::DIR_COMMON_START_MENU : base::DIR_START_MENU,
       &InstallationStatus::start_menu_shortcut},
  };
  // The result of each search is ignored, because an installation need not have all three
  // shortcuts. They share one app_id, so the last folder whose shortcut has a readable id decides
  // it; with none, it keeps its default.
  for (const auto& shortcut_folder : kShortcutFolders) {
    base::FilePath path;
    if (!base::PathService::Get(shortcut_folder.folder_key, &path)) continue;
    FindShortcutInFolder(folder, path, &(status->*shortcut_folder.field), &status->app_id);
  }
}

// Appends the files below |root| (recursively) as paths relative to
// |relative_to|, which holds |root|.
void ListFilesBelow(const base::FilePath& root, const base::FilePath& relative_to,
                    std::vector<base::FilePath>* files) {
  // The separator counts towards the prefix, or each relative path would start with a backslash.
  // For C:\T the prefix is 5 characters, which turns C:\T\Assets\a.png into Assets\a.png.
  const size_t prefix = relative_to.AsEndingWithSeparator().value().size();
  base::FileEnumerator enumerator(root, true, base::FileEnumerator::FILES);
  for (base::FilePath path = enumerator.Next(); !path.empty(); path = enumerator.Next()) {
    // Cutting by length relies on the enumerator returning paths that begin with |root| as it was
    // passed in, and on |root| beginning with |relative_to|.
    base::FilePath relative(std::wstring_view(path.value()).substr(prefix));
    // The same rule as for entries read from a status file: a recovered list
    // drives deletions just as much.
    if (!base::IsContainedRelativePath(relative.value())) {
      LOG(WARNING) << "Skipping a recovered file outside its folder: " << path;
      continue;
    }
    files->push_back(std::move(relative));
  }
}

bool ListVersionFiles(const base::FilePath& folder, const base::FilePath& subfolder,
                      std::vector<base::FilePath>* files) {
  const base::FilePath version_folder = folder.Append(subfolder);
  ListFilesBelow(version_folder, version_folder, files);
  // FindNewestVersionFolder saw these files a moment ago, but the list is built by a second walk.
  // Checking the list itself keeps a file that has since vanished, or was skipped as not
  // contained, from giving an incomplete status.
  for (const std::wstring& required : GetRequiredVersionFiles()) {
    if (std::none_of(files->begin(), files->end(), [&](const base::FilePath& file) {
          return file.BaseName().value() == required;
        })) {
      return false;
    }
  }
  return !files->empty();
}

void ListRootFiles(const base::FilePath& folder, std::vector<base::FilePath>* root_files) {
  const base::FilePath assets = folder.Append(kAssetsFolderName);
  if (base::DirectoryExists(assets)) ListFilesBelow(assets, folder, root_files);
  for (const wchar_t* name : kRecordedRootFiles) {
    if (base::PathExists(folder.Append(name))) root_files->push_back(base::FilePath(name));
  }
}

void RecoverRegistryKeys(const base::FilePath& folder, const std::wstring& sub_key_name,
                         bool all_users, std::vector<RegistryKeyRecord>* keys) {
  // The resolver needs the full path below the root, while the search returned only the last
  // component of the uninstall entry's key.
  RecoveryPlaceholderResolver resolver(folder, GetUninstallRegistryKey() + L"\\" + sub_key_name);
  const HKEY root = all_users ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // Every row, whatever system, root or stream it was meant for: what
  // exists is what the installation left.
  for (const RegistryEntryTemplate& row : GetRegistryEntryTable()) {
    std::wstring key_path, value_name;
    RegistryEntry(row, &resolver).ExpandKeyAndValueName(&key_path, &value_name);
    base::win::RegKey key;
    // A missing key and a missing value are both normal here: the row then belongs to something
    // this installation never registered or no longer has.
    if (key.Open(root, key_path.c_str(), KEY_READ | KEY_WOW64_32KEY) != ERROR_SUCCESS ||
        !key.HasValue(value_name.c_str())) {
      continue;
    }
    const std::string path = base::WideToUTF8(key_path);
    // Rows that share a key path are gathered in one record: two values under the same key give
    // one record with two entries. The row that creates the record sets its clean value, and later
    // rows do not change it.
    auto record = std::find_if(keys->begin(), keys->end(),
                               [&](const RegistryKeyRecord& key) { return key.path == path; });
    if (record == keys->end()) record = keys->insert(keys->end(), {row.clean, path, {}});
    // Type and data stay empty, because only the value's presence was tested and its content never
    // read.
    record->values.push_back({std::string(), base::WideToUTF8(value_name), std::string()});
  }
}

std::unique_ptr<InstallationStatusRecoverer> MakeRecovererImpl() {
  return std::make_unique<InstallationStatusRecovererImpl>();
}

// |lock| guards both other members. |instance| stays null until it is first asked for and again
// after the factory has been replaced.
struct ProcessRecoverer {
  std::mutex lock;
  InstallationStatusRecovererFactory factory = &MakeRecovererImpl;
  std::unique_ptr<InstallationStatusRecoverer> instance;
};

// Never destroyed: worker threads may still ask while statics go away.
ProcessRecoverer& GetProcessRecoverer() {
  // The language makes the initialisation of a local static thread-safe, so the first calls may
  // race.
  static ProcessRecoverer& process = *new ProcessRecoverer;
  return process;
}

}  // namespace

std::unique_ptr<InstallationStatus> InstallationStatusRecovererImpl::Recover(
    const base::FilePath& folder) {
  if (!base::DirectoryExists(folder)) return nullptr;
  auto status = std::make_unique<InstallationStatus>(kStatusSourceFullyRecovered);
  std::wstring sub_key_name;
  // The order matters: the setup program is run only after an uninstall entry has vouched for the
  // folder.
  if (!FindUninstallEntry(folder, &status->all_users, &sub_key_name) ||
      !FindNewestVersionFolder(folder, &status->subfolder, &status->version)) {
    return nullptr;
  }
  FindShortcuts(folder, status->all_users, status.get());
  status->copy_only = false;
  status->path = folder;
  if (!ListVersionFiles(folder, status->subfolder, &status->files)) return nullptr;
  ListRootFiles(folder, &status->root_files);
  // The records go into the list of the root that was searched; the other list stays empty.
  RecoverRegistryKeys(folder, sub_key_name, status->all_users,
                      status->all_users ? &status->hklm_keys : &status->hkcu_keys);
  VLOG(1) << "Recovered the status of " << folder << " from the machine";
  return status;
}

// The factory runs with the lock held, so it must not call GetInstance() or replace the factory
// itself: the mutex is not recursive. The returned pointer stays owned by the process-wide state.
InstallationStatusRecoverer* InstallationStatusRecoverer::GetInstance() {
  ProcessRecoverer& process = GetProcessRecoverer();
  std::lock_guard<std::mutex> hold(process.lock);
  if (!process.instance) process.instance = process.factory();
  return process.instance.get();
}

InstallationStatusRecovererFactory SetInstallationStatusRecovererFactory(
    InstallationStatusRecovererFactory factory) {
  ProcessRecoverer& process = GetProcessRecoverer();
  std::lock_guard<std::mutex> hold(process.lock);
  // Pointers handed out by GetInstance() dangle from here on. The next call makes a new instance
  // with the new factory.
  process.instance.reset();
  // Handing back the old factory lets a caller put it back afterwards.
  return std::exchange(process.factory, factory);
}

}  // namespace installer
