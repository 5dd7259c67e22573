// A preference file held in memory: a JSON object read once, on the thread
// that asks, and written back whole when the last reference to the store is
// released. The write runs as a task on the store's sequenced runner, so that
// two stores of one file never write at the same time and a write queued at
// exit can still be waited for. Keys are dotted paths ("intl.app_locale").
//
// A store is used on one thread at a time; only its final write leaves it.
#ifndef COMPONENTS_PREFS_JSON_PREF_STORE_H_
#define COMPONENTS_PREFS_JSON_PREF_STORE_H_

#include <memory>
#include <optional>
#include <string_view>

#include "base/files/file_path.h"
#include "base/task/task_runner.h"
#include "base/values.h"

namespace base {
class SequencedWorkerPool;
}

class JsonPrefStore {
 public:
  // How reading the file went. Stored files may outlive a release of the
  // product, so the numbers never change.
  enum PrefReadError {
    PREF_READ_ERROR_NONE = 0,
    // Not JSON; the file was moved to its "bad" name.
    PREF_READ_ERROR_JSON_PARSE = 1,
    // JSON, but not an object at the top.
    PREF_READ_ERROR_JSON_TYPE = 2,
    PREF_READ_ERROR_ACCESS_DENIED = 3,
    PREF_READ_ERROR_FILE_OTHER = 4,
    PREF_READ_ERROR_FILE_LOCKED = 5,
    PREF_READ_ERROR_NO_FILE = 6,
    // Not JSON, and an earlier damaged copy was there already.
    PREF_READ_ERROR_JSON_REPEAT = 7,
  };

  struct ReadResult {
    std::optional<base::Value> value;
    PrefReadError error = PREF_READ_ERROR_NONE;
    // The folder that should hold the file does not exist.
    bool no_dir = false;
  };

  // The runner that writes |path|: one named sequence of |pool| per path,
  // whose tasks the pool runs before its shutdown returns.
  static std::shared_ptr<base::SequencedTaskRunner> GetTaskRunnerForFile(
      const base::FilePath& path, base::SequencedWorkerPool* pool);

  // Reads |path| (on the calling thread). A file that is not JSON is moved
  // aside to the same name with the extension "bad", so that the next read
  // starts afresh while the damaged copy stays for inspection.
  static ReadResult ReadPreferenceFile(const base::FilePath& path);

  // Nothing is read until ReadPrefs().
  JsonPrefStore(const base::FilePath& path,
                std::shared_ptr<base::SequencedTaskRunner> file_task_runner);
  JsonPrefStore(const JsonPrefStore&) = delete;
  JsonPrefStore& operator=(const JsonPrefStore&) = delete;
  // Posts the write of a changed, writable store.
  ~JsonPrefStore();

  // Reads the file now and returns how that went. Errors that could lose what
  // the file holds (the file exists but cannot be read, or is not an object)
  // leave the store empty and read-only, so it never overwrites the file.
  PrefReadError ReadPrefs();

  // The value at |path|; false when there is none.
  bool GetValue(std::string_view path, const base::Value** result) const;
  // Stores |value| at |path|. A read-only store changes in memory only.
  void SetValue(std::string_view path, base::Value value);
  void RemoveValue(std::string_view path);

  bool ReadOnly() const { return read_only_; }
  PrefReadError GetReadError() const { return read_error_; }

 private:
  // Serialises the preferences (which are gone afterwards) and posts their
  // write.
  void WriteOnRelease();

  const base::FilePath path_;
  const std::shared_ptr<base::SequencedTaskRunner> file_task_runner_;
  base::DictionaryValue prefs_;
  bool read_only_ = false;
  bool dirty_ = false;
  PrefReadError read_error_ = PREF_READ_ERROR_NONE;
};

#endif  // COMPONENTS_PREFS_JSON_PREF_STORE_H_
