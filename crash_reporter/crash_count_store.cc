#include "crash_reporter/crash_count_store.h"

#include <windows.h>

#include <limits>
#include <optional>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/threading/platform_thread.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"

namespace crash_reporter {
namespace {

constexpr wchar_t kLockFileExtension[] = L".lock";

// Counters never wrap: a counter at the limit stays there.
int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return sum;
}

// The counts file is replaced by a rename, which Windows refuses while the
// target is open, so the exclusion between processes cannot be a lock on the
// counts file itself. Holding a lock file with no sharing does it instead;
// it is deleted when the last holder closes it.
base::win::ScopedFileHandle AcquireFileLock(const base::FilePath& counts_file) {
  return base::win::ScopedFileHandle(::CreateFileW(
      CrashCountStore::LockFilePath(counts_file).value().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// Adds the integer members of the file to |counts|; members of other types
// are ignored. A missing or empty file adds nothing. False for a file that
// cannot be read or is not a JSON object, which must then not be replaced.
bool MergeFromFile(const base::FilePath& counts_file, std::map<std::string, int>* counts) {
  std::string text;
  if (!base::ReadFileToString(counts_file, &text)) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (text.empty()) return true;
  std::optional<base::Value> value = base::JSONReader::Read(text);
  if (!value || !value->is_dict()) {
    LOG(WARNING) << "The crash counts in " << counts_file << " are not a JSON object.";
    return false;
  }
  for (const auto& [name, member] : value->GetDict()) {
    if (member.is_int()) (*counts)[name] = SaturatingAdd((*counts)[name], member.GetInt());
  }
  return true;
}

// True only when the whole new text is in place: a partly written file would
// fail every later merge and lose all counts.
bool WriteCountsFile(const base::FilePath& counts_file, const std::map<std::string, int>& counts) {
  base::DictionaryValue dict;
  for (const auto& [name, count] : counts) dict.SetWithoutPathExpansion(name, base::Value(count));
  std::string text;
  return base::JSONWriter::Write(base::Value(std::move(dict)), &text) &&
         base::WriteFileAtomically(counts_file, text);
}

}  // namespace

CrashCountStore::CrashCountStore(const base::FilePath& counts_file)
    : counts_file_(counts_file),
      wake_event_(base::WaitableEvent::ResetPolicy::AUTOMATIC,
                  base::WaitableEvent::InitialState::NOT_SIGNALED),
      worker_([this] { WorkerLoop(); }) {}

CrashCountStore::~CrashCountStore() {
  {
    base::AutoLock lock(lock_);
    stopping_ = true;
  }
  wake_event_.Signal();
  worker_.join();
}

void CrashCountStore::Add(const std::string& name, int delta, bool wake) {
  {
    base::AutoLock lock(lock_);
    pending_[name] = SaturatingAdd(pending_[name], delta);
  }
  if (wake) wake_event_.Signal();
}

// static
base::FilePath CrashCountStore::LockFilePath(const base::FilePath& counts_file) {
  return base::FilePath(counts_file.value() + kLockFileExtension);
}

void CrashCountStore::WorkerLoop() {
  base::PlatformThread::SetName("CrashCountStore");
  int failures = 0;
  for (;;) {
    wake_event_.Wait();
    {
      base::AutoLock lock(lock_);
      if (stopping_) break;
    }
    if (Flush()) {
      failures = 0;
      continue;
    }
    // After the last retry the worker sleeps until the next wake-up, so that
    // a file held for long costs no busy loop.
    if (++failures < kMaxFlushTries) {
      wake_event_.Signal();
      base::PlatformThread::Sleep(kFlushRetryDelay);
    } else {
      failures = 0;
    }
  }
  for (int tries = 0; tries < kMaxFinalFlushTries; ++tries) {
    if (tries > 0) base::PlatformThread::Sleep(kFinalFlushRetryDelay);
    if (Flush()) return;
  }
}

bool CrashCountStore::Flush() {
  Counts additions;
  {
    base::AutoLock lock(lock_);
    additions.swap(pending_);
  }
  if (additions.empty()) return true;

  bool written = false;
  if (!counts_file_.empty()) {
    base::win::ScopedFileHandle file_lock = AcquireFileLock(counts_file_);
    Counts counts;
    if (file_lock.is_valid() && MergeFromFile(counts_file_, &counts)) {
      for (const auto& [name, delta] : additions) counts[name] = SaturatingAdd(counts[name], delta);
      written = WriteCountsFile(counts_file_, counts);
    }
  }
  if (!written) PutBack(additions);
  return written;
}

void CrashCountStore::PutBack(const Counts& additions) {
  base::AutoLock lock(lock_);
  for (const auto& [name, delta] : additions) pending_[name] = SaturatingAdd(pending_[name], delta);
}

}  // namespace crash_reporter
