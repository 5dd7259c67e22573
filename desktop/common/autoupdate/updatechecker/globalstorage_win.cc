#include "desktop/common/autoupdate/updatechecker/globalstorage_win.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/threading/thread.h"
#include "base/values.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/windows/installer/service/product_names.h"

namespace autoupdate {

namespace {

constexpr char kFallbackFileName[] = "au_global_storage";
constexpr char kFallbackDictionary[] = "GS";
constexpr char kFallbackThreadName[] = "GsTaskThread";
// Shared with the browser's updater, in the session's namespace: no
// "Global\" or "Local\" prefix.
constexpr wchar_t kMutexName[] = L"tauc_registry_mutex";
constexpr REGSAM kLocationCheckAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// The mutex is tried, never waited for.
constexpr DWORD kNoWait = 0;

GlobalStorage::CopyOnlyTest g_copy_only_test = nullptr;

// The fallback file, open from construction to destruction, with the thread
// its store writes on. Destruction commits what was changed and waits for
// the write.
class FallbackFile {
 public:
  explicit FallbackFile(const base::FilePath& path) : thread_(kFallbackThreadName) {
    thread_.Start();
    store_ = std::make_unique<JsonPrefStore>(path, thread_.task_runner());
    store_->ReadPrefs();
  }
  FallbackFile(const FallbackFile&) = delete;
  FallbackFile& operator=(const FallbackFile&) = delete;
  ~FallbackFile() {
    store_.reset();
    thread_.Stop();
  }

  JsonPrefStore* store() { return store_.get(); }

  // The entries; null with |*broken| set when "GS" is there but is not a
  // dictionary.
  const base::DictionaryValue* Entries(bool* broken) const {
    *broken = false;
    const base::Value* entries = nullptr;
    if (!store_->GetValue(kFallbackDictionary, &entries)) return nullptr;
    if (!entries->is_dict()) {
      *broken = true;
      return nullptr;
    }
    return &entries->GetDict();
  }

 private:
  base::Thread thread_;
  std::unique_ptr<JsonPrefStore> store_;
};

// Holds an acquired mutex until the operation returns.
class MutexRelease {
 public:
  explicit MutexRelease(HANDLE mutex) : mutex_(mutex) {}
  MutexRelease(const MutexRelease&) = delete;
  MutexRelease& operator=(const MutexRelease&) = delete;
  ~MutexRelease() { ::ReleaseMutex(mutex_); }

 private:
  HANDLE mutex_;
};

std::wstring ProductKey() { return installer::GetProductRegistryKey(); }

}  // namespace

void GlobalStorage::SetCopyOnlyTest(CopyOnlyTest test) { g_copy_only_test = test; }

GlobalStorage* GlobalStorage::GetInstance() {
  static GlobalStorage instance(g_copy_only_test && g_copy_only_test());
  return &instance;
}

GlobalStorage::GlobalStorage(bool copy_only_installation) {
  // A missing key does not count: it is created with the first value.
  base::win::ScopedRegKey key;
  const LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, ProductKey().c_str(), 0,
                                      kLocationCheckAccess, key.Receive());
  use_fallback_ = copy_only_installation || result == ERROR_ACCESS_DENIED;
  location_known_ = true;
}

GlobalStorage::~GlobalStorage() = default;

GlobalStorage::MutexState GlobalStorage::TryAcquireMutex() {
  if (!mutex_.is_valid()) {
    mutex_.reset(::CreateMutexW(nullptr, FALSE, kMutexName));
    // Made by a process of another user, whose mutex this user may only wait
    // for.
    if (!mutex_.is_valid() && ::GetLastError() == ERROR_ACCESS_DENIED)
      mutex_.reset(::OpenMutexW(SYNCHRONIZE, FALSE, kMutexName));
    if (!mutex_.is_valid()) return MutexState::kNone;
  }
  switch (::WaitForSingleObject(mutex_.get(), kNoWait)) {
    case WAIT_OBJECT_0:
    // The holder ended without releasing it; the values are still whole,
    // since every write is a single call.
    case WAIT_ABANDONED:
      return MutexState::kAcquired;
    case WAIT_TIMEOUT:
      return MutexState::kBusy;
    default:
      return MutexState::kNone;
  }
}

void GlobalStorage::Init(const base::FilePath& profile_folder) {
  fallback_path_ = profile_folder.AppendASCII(kFallbackFileName);
  if (base::PathExists(fallback_path_) && !use_fallback_ && !registry_written_)
    MigrateFallbackToRegistry();
}

void GlobalStorage::MigrateFallbackToRegistry() {
  migrating_ = true;
  {
    FallbackFile file(fallback_path_);
    bool broken = false;
    if (const base::DictionaryValue* entries = file.Entries(&broken)) {
      for (const auto& [name, value] : *entries) {
        if (value.is_string()) Set(name, value.GetString());
      }
    }
  }
  migrating_ = false;
}

int GlobalStorage::Set(const std::string& name, const std::string& value) {
  if (name.empty()) return kBadArgument;
  switch (TryAcquireMutex()) {
    case MutexState::kNone:
      LOG(ERROR) << "[AU] GS: Couldn't create an access mutex";
      return kFailure;
    case MutexState::kBusy:
      LOG(ERROR) << "[AU] GS: Couldn't get hold on an access mutex";
      return kBusy;
    case MutexState::kAcquired:
      break;
  }
  MutexRelease release(mutex_.get());

  // A fallback file left from an earlier time is kept up to date as well, so
  // that neither store goes stale whichever one a reader asks.
  if (use_fallback_ || (!migrating_ && base::PathExists(fallback_path_))) {
    const int result = SetInFallback(name, value);
    if (use_fallback_) return result;
  }
  const int result = value.empty() ? DeleteFromRegistry(name) : SetInRegistry(name, value);
  registry_written_ = result == kSuccess;
  return result;
}

int GlobalStorage::Get(const std::string& name, std::string* value) {
  if (value) value->clear();
  if (!value || name.empty()) return kBadArgument;
  switch (TryAcquireMutex()) {
    case MutexState::kNone:
      return kFailure;
    case MutexState::kBusy:
      return kBusy;
    case MutexState::kAcquired:
      break;
  }
  MutexRelease release(mutex_.get());
  return use_fallback_ ? GetFromFallback(name, value) : GetFromRegistry(name, value);
}

int GlobalStorage::SetInFallback(const std::string& name, const std::string& value) {
  bool written = false;
  if (!fallback_path_.empty()) {
    FallbackFile file(fallback_path_);
    bool broken = false;
    const base::DictionaryValue* entries = file.Entries(&broken);
    if (!file.store()->ReadOnly() && !broken) {
      base::DictionaryValue updated = entries ? entries->Clone() : base::DictionaryValue();
      if (value.empty())
        updated.RemoveWithoutPathExpansion(name);
      else
        updated.SetWithoutPathExpansion(name, base::Value(value));
      file.store()->SetValue(kFallbackDictionary, base::Value(std::move(updated)));
      written = true;
    }
  }
  if (written) return kSuccess;
  LOG(ERROR) << "[AU] GS: Writing to a fallback storage failed";
  return kFailure;
}

int GlobalStorage::GetFromFallback(const std::string& name, std::string* value) {
  if (fallback_path_.empty()) return kFailure;
  FallbackFile file(fallback_path_);
  bool broken = false;
  const base::DictionaryValue* entries = file.Entries(&broken);
  if (broken) return kFailure;
  if (entries) entries->GetStringWithoutPathExpansion(name, value);
  return kSuccess;
}

int GlobalStorage::SetInRegistry(const std::string& name, const std::string& value) {
  base::win::ScopedRegKey key;
  LONG result = ::RegCreateKeyExW(HKEY_CURRENT_USER, ProductKey().c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, key.Receive(), nullptr);
  if (result != ERROR_SUCCESS) {
    PLOG_WITH_ERROR(ERROR, result) << "[AU] GS: Creating reg key failed";
    return kFailure;
  }
  // Without a terminating NUL, as the updater writes it.
  result = ::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(value.data()),
                            static_cast<DWORD>(value.size()));
  if (result != ERROR_SUCCESS) {
    PLOG_WITH_ERROR(ERROR, result) << "[AU] GS: Setting reg value failed";
    return kFailure;
  }
  return kSuccess;
}

int GlobalStorage::DeleteFromRegistry(const std::string& name) {
  base::win::ScopedRegKey key;
  const LONG result =
      ::RegOpenKeyExW(HKEY_CURRENT_USER, ProductKey().c_str(), 0, KEY_WRITE, key.Receive());
  if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND) return kSuccess;
  if (result != ERROR_SUCCESS) {
    PLOG_WITH_ERROR(ERROR, result) << "[AU] GS: Deleting reg value failed";
    return kFailure;
  }
  // A value that is not there is as good as deleted.
  ::RegDeleteValueA(key.get(), name.c_str());
  return kSuccess;
}

int GlobalStorage::GetFromRegistry(const std::string& name, std::string* value) {
  base::win::ScopedRegKey key;
  DWORD size = 0;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductKey().c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
          ERROR_SUCCESS ||
      ::RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0)
    return kSuccess;
  // Room for a terminating NUL that the stored bytes may lack.
  std::vector<char> buffer(size + 1);
  if (::RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return kFailure;
  buffer[size] = '\0';
  value->assign(buffer.data());
  return kSuccess;
}

}  // namespace autoupdate
