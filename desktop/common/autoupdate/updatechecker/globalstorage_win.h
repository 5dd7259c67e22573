// The autoupdate checker's small store of named text values ("UUID", the id
// it reports), shared by every program of the product on the machine: values
// under the product's registry key of the current user, guarded by a named
// mutex that the browser's updater takes too. An installation that may not
// write that key (a copy-only one, or a key the user is denied) keeps the
// values in a JSON file in the browser's profile folder instead.
//
// The process-wide instance lives until exit and is used from one thread at
// a time; the fallback file is read and written on a thread of its own,
// which each operation waits for.
#ifndef DESKTOP_COMMON_AUTOUPDATE_UPDATECHECKER_GLOBALSTORAGE_WIN_H_
#define DESKTOP_COMMON_AUTOUPDATE_UPDATECHECKER_GLOBALSTORAGE_WIN_H_

#include <string>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace autoupdate {

class GlobalStorage {
 public:
  // Results of Set and Get, shared with the browser's updater.
  enum Result {
    kSuccess = 0,
    // Another process holds the mutex; the store is never waited for.
    kBusy = 1,
    kFailure = -252,
    kBadArgument = -254,
  };

  // Whether the running installation is copy-only, as the installed-browser
  // model knows. Set before the first GetInstance; without one, none is.
  using CopyOnlyTest = bool (*)();
  static void SetCopyOnlyTest(CopyOnlyTest test);

  // The process-wide instance, made (and its location decided) on first use.
  static GlobalStorage* GetInstance();

  // Decides once where the values live: in the fallback file for a
  // copy-only installation or when the product's key may not be written.
  explicit GlobalStorage(bool copy_only_installation);
  GlobalStorage(const GlobalStorage&) = delete;
  GlobalStorage& operator=(const GlobalStorage&) = delete;

  // Names the fallback file in |profile_folder|. Where the registry is the
  // store and a fallback file from an earlier copy-only time exists, its
  // values are copied into the registry.
  virtual void Init(const base::FilePath& profile_folder);
  // An empty |value| deletes the entry.
  virtual int Set(const std::string& name, const std::string& value);
  // A missing entry is kSuccess with an empty |value|.
  virtual int Get(const std::string& name, std::string* value);
  virtual ~GlobalStorage();

  bool uses_fallback() const { return use_fallback_; }

 private:
  enum class MutexState { kNone, kBusy, kAcquired };
  // Tries the mutex without waiting; when acquired, the caller releases it.
  MutexState TryAcquireMutex();

  int SetInFallback(const std::string& name, const std::string& value);
  int GetFromFallback(const std::string& name, std::string* value);
  int SetInRegistry(const std::string& name, const std::string& value);
  int DeleteFromRegistry(const std::string& name);
  int GetFromRegistry(const std::string& name, std::string* value);
  void MigrateFallbackToRegistry();

  base::win::ScopedHandle mutex_;
  base::FilePath fallback_path_;
  bool location_known_ = false;
  bool use_fallback_ = false;
  // The last Set wrote the registry successfully.
  bool registry_written_ = false;
  // Set only writes the registry while the fallback file is copied into it.
  bool migrating_ = false;
};

}  // namespace autoupdate

#endif  // DESKTOP_COMMON_AUTOUPDATE_UPDATECHECKER_GLOBALSTORAGE_WIN_H_
