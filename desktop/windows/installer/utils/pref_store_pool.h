// Where the installer's JSON preference stores get their file thread: one
// pool of two workers for every store of the process, with one sequence per
// file so that two stores of a file never write at once. Each store is read
// on the calling thread before it is handed out; its changes are written on
// the pool when its last reference goes.
//
// The pool is created on first use and ends with the process's at-exit
// scope, which lets every queued write finish first. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_PREF_STORE_POOL_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_PREF_STORE_POOL_H_

#include <atomic>
#include <memory>

#include "base/files/file_path.h"
#include "base/lazy_instance.h"

class JsonPrefStore;

namespace base {
class SequencedWorkerPool;
}

namespace installer {

class PrefStorePool {
 public:
  PrefStorePool(const PrefStorePool&) = delete;
  PrefStorePool& operator=(const PrefStorePool&) = delete;

  static PrefStorePool* GetInstance();

  // With this set, the end of the at-exit scope also waits until every store
  // and runner that uses the pool is gone, so that the process does not end
  // while a store still held on another thread has yet to write.
  void set_wait_at_exit(bool wait_at_exit) { wait_at_exit_ = wait_at_exit; }

  // A store on |path|, already read.
  std::shared_ptr<JsonPrefStore> OpenJsonPrefStore(const base::FilePath& path);

  // Returns once every write queued so far for |path| is done, for a file
  // that another process is about to read.
  void WaitForWrites(const base::FilePath& path);

 private:
  friend class base::LazyInstanceImpl<PrefStorePool, false>;

  PrefStorePool();
  // Runs at the end of the at-exit scope.
  ~PrefStorePool();

  void WaitForUsersToGo() const;

  std::atomic<bool> wait_at_exit_{false};
  std::shared_ptr<base::SequencedWorkerPool> pool_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_PREF_STORE_POOL_H_
