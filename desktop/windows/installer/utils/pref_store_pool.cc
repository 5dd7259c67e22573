#include "desktop/windows/installer/utils/pref_store_pool.h"

#include <windows.h>

#include "base/synchronization/waitable_event.h"
#include "base/threading/sequenced_worker_pool.h"
#include "components/prefs/json_pref_store.h"

namespace installer {

namespace {

constexpr int kMaxPoolThreads = 2;
constexpr char kPoolThreadNamePrefix[] = "PrefsTaskPool";
constexpr DWORD kUserPollIntervalMs = 100;

base::LazyInstance<PrefStorePool> g_pref_store_pool;

}  // namespace

PrefStorePool::PrefStorePool()
    : pool_(std::make_shared<base::SequencedWorkerPool>(kMaxPoolThreads, kPoolThreadNamePrefix,
                                                        base::TaskPriority::USER_VISIBLE)) {}

PrefStorePool::~PrefStorePool() {
  // Runs every write queued so far. A store released later, while we wait,
  // writes on the releasing thread instead.
  pool_->Shutdown(0);
  if (wait_at_exit_) WaitForUsersToGo();
}

PrefStorePool* PrefStorePool::GetInstance() { return g_pref_store_pool.Pointer(); }

std::shared_ptr<JsonPrefStore> PrefStorePool::OpenJsonPrefStore(const base::FilePath& path) {
  auto store =
      std::make_shared<JsonPrefStore>(path, JsonPrefStore::GetTaskRunnerForFile(path, pool_.get()));
  // How the read went shows in the store itself: empty, and read-only when
  // the file must not be overwritten.
  store->ReadPrefs();
  return store;
}

void PrefStorePool::WaitForWrites(const base::FilePath& path) {
  // The writes of one file run in order on its sequence, so a task queued
  // behind them runs once they are done.
  base::WaitableEvent written(base::WaitableEvent::ResetPolicy::MANUAL,
                              base::WaitableEvent::InitialState::NOT_SIGNALED);
  if (JsonPrefStore::GetTaskRunnerForFile(path, pool_.get())->PostTask([&written] {
        written.Signal();
      })) {
    written.Wait();
  }
}

void PrefStorePool::WaitForUsersToGo() const {
  while (pool_.use_count() > 1) ::Sleep(kUserPollIntervalMs);
}

}  // namespace installer
