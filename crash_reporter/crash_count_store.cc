#include "crash_reporter/crash_count_store.h"

#include <windows.h>

#include <limits>
#include <optional>
#include <utility>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/threading/platform_thread.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"

namespace crash_reporter {
namespace {

// Read in pieces of this size; the file is a few dozen bytes.
constexpr DWORD kReadPieceSize = 1024;

// Counters never wrap: a counter at the limit stays there.
int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return sum;
}

// The counts file, open for one update and locked against every other
// process that keeps these counts: the browser's own crash reporter locks
// the same file, whole, and expects it to stay where it is, so the update
// is made in place under that lock. The lock is released before the handle
// is closed, since Windows may release it late on close.
class LockedCountsFile {
 public:
  // Sharing as the peers do, so that an open by one of them never fails
  // for sharing; the lock is what excludes them.
  explicit LockedCountsFile(const base::FilePath& path)
      : file_(::CreateFileW(path.value().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
        created_(file_.is_valid() && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    OVERLAPPED whole_file = {};
    locked_ = file_.is_valid() &&
              ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           MAXDWORD, MAXDWORD, &whole_file);
  }
  LockedCountsFile(const LockedCountsFile&) = delete;
  LockedCountsFile& operator=(const LockedCountsFile&) = delete;
  ~LockedCountsFile() {
    OVERLAPPED whole_file = {};
    if (locked_) ::UnlockFileEx(file_.get(), 0, MAXDWORD, MAXDWORD, &whole_file);
  }

  bool locked() const { return locked_; }
  bool created() const { return created_; }

  // Adds the integer members of the file to |counts|; members of other
  // types are ignored, and an empty file adds nothing. False for a file that
  // cannot be read or is not a JSON object, which must then not be
  // replaced.
  bool MergeInto(std::map<std::string, int>* counts) {
    std::string text;
    if (!ReadAll(&text)) return false;
    if (text.empty()) return true;
    std::optional<base::Value> value = base::JSONReader::Read(text);
    if (!value || !value->is_dict()) {
      LOG(WARNING) << "The crash counts are not a JSON object.";
      return false;
    }
    for (const auto& [name, member] : value->GetDict()) {
      if (member.is_int()) (*counts)[name] = SaturatingAdd((*counts)[name], member.GetInt());
    }
    return true;
  }

  // True only when the whole text is in place: a write cut short is a
  // failure, and the additions are kept for the next try.
  bool Replace(const std::map<std::string, int>& counts) {
    base::DictionaryValue dict;
    for (const auto& [name, count] : counts) dict.SetWithoutPathExpansion(name, base::Value(count));
    std::string text;
    if (!base::JSONWriter::Write(base::Value(std::move(dict)), &text) || !SeekToStart())
      return false;
    DWORD written = 0;
    return ::WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) &&
           written == text.size() && ::SetEndOfFile(file_.get());
  }

 private:
  bool SeekToStart() {
    return ::SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  }

  bool ReadAll(std::string* text) {
    if (!SeekToStart()) return false;
    char piece[kReadPieceSize];
    for (;;) {
      DWORD read = 0;
      if (!::ReadFile(file_.get(), piece, sizeof(piece), &read, nullptr)) return false;
      if (read == 0) return true;
      text->append(piece, read);
    }
  }

  base::win::ScopedFileHandle file_;
  const bool created_;
  bool locked_ = false;
};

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
    LockedCountsFile file(counts_file_);
    Counts counts;
    if (file.locked() && (file.created() || file.MergeInto(&counts))) {
      for (const auto& [name, delta] : additions) counts[name] = SaturatingAdd(counts[name], delta);
      written = file.Replace(counts);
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
