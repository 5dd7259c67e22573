#include "crash_reporter/crash_count_store.h"

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

constexpr base::TimeDelta kPatience(5000);
constexpr base::TimeDelta kPoll(10);

class CrashCountStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    counts_file_ = temp_dir_.GetPath().Append(L"Crash Counts");
  }

  std::string ReadCounts() const {
    std::string text;
    base::ReadFileToString(counts_file_, &text);
    return text;
  }

  // The worker writes in its own time; waits until the file holds |expected|.
  bool WaitForCounts(const std::string& expected) const {
    for (base::TimeTicks end = base::TimeTicksNow() + kPatience; base::TimeTicksNow() < end;) {
      if (ReadCounts() == expected) return true;
      base::PlatformThread::Sleep(kPoll);
    }
    return false;
  }

  // The counts file as a peer opens it: shared for reading and writing,
  // not for deleting or renaming.
  base::win::ScopedFileHandle OpenAsPeer() const {
    return base::win::ScopedFileHandle(::CreateFileW(
        counts_file_.value().c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  // What a peer holds while it updates the counts: the whole file locked.
  base::win::ScopedFileHandle HoldFileLock() const {
    base::win::ScopedFileHandle file = OpenAsPeer();
    OVERLAPPED whole_file = {};
    if (file.is_valid() &&
        !::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file))
      file.reset();
    return file;
  }

  base::ScopedTempDir temp_dir_;
  base::FilePath counts_file_;
};

TEST_F(CrashCountStoreTest, MergesAdditionsIntoTheFile) {
  struct Case {
    const char* before;  // Null: no file.
    const char* after;
  };
  constexpr Case kCases[] = {
      {nullptr, R"({"installer":2})"},
      {"", R"({"installer":2})"},
      {R"({"installer":3,"crash_reporter":1})", R"({"crash_reporter":1,"installer":5})"},
      // Members that are not integers are dropped.
      {R"({"installer":"x","crash_reporter":2,"gpu":1.5})",
       R"({"crash_reporter":2,"installer":2})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before ? c.before : "(no file)");
    base::DeleteFile(counts_file_);
    if (c.before) {
      ASSERT_TRUE(base::WriteFile(counts_file_, c.before));
    }
    CrashCountStore store(counts_file_);
    store.Add("installer", 1, /*wake=*/false);
    store.Add("installer", 1, /*wake=*/true);
    EXPECT_TRUE(WaitForCounts(c.after)) << ReadCounts();
  }
}

TEST_F(CrashCountStoreTest, NeverReplacesAFileItCannotParse) {
  constexpr char kBroken[] = R"({"installer":3)";
  ASSERT_TRUE(base::WriteFile(counts_file_, kBroken));
  {
    CrashCountStore store(counts_file_);
    store.Add("installer", 1, /*wake=*/true);
  }
  EXPECT_EQ(kBroken, ReadCounts());
}

TEST_F(CrashCountStoreTest, KeepsAdditionsWhileTheFolderIsMissing) {
  base::FilePath folder = temp_dir_.GetPath().Append(L"later");
  counts_file_ = folder.Append(L"Crash Counts");
  CrashCountStore store(counts_file_);
  store.Add("installer", 1, /*wake=*/true);
  base::PlatformThread::Sleep(base::TimeDelta(200));
  ASSERT_TRUE(base::CreateDirectory(folder));
  store.Add("installer", 1, /*wake=*/true);
  EXPECT_TRUE(WaitForCounts(R"({"installer":2})")) << ReadCounts();
}

// While another process holds the file the worker retries for about a
// second, then waits for the next addition instead of spinning.
TEST_F(CrashCountStoreTest, GivesUpOnAHeldFileUntilTheNextAddition) {
  base::win::ScopedFileHandle held = HoldFileLock();
  ASSERT_TRUE(held.is_valid());
  CrashCountStore store(counts_file_);
  store.Add("installer", 1, /*wake=*/true);
  base::PlatformThread::Sleep(CrashCountStore::kFlushRetryDelay *
                              (CrashCountStore::kMaxFlushTries + 5));
  held.reset();
  base::PlatformThread::Sleep(base::TimeDelta(300));
  EXPECT_EQ("", ReadCounts());

  store.Add("crash_reporter", 1, /*wake=*/true);
  EXPECT_TRUE(WaitForCounts(R"({"crash_reporter":1,"installer":1})")) << ReadCounts();
}

TEST_F(CrashCountStoreTest, WritesWhatIsPendingWhenDestroyed) {
  base::win::ScopedFileHandle held = HoldFileLock();
  ASSERT_TRUE(held.is_valid());
  auto store = std::make_unique<CrashCountStore>(counts_file_);
  store->Add("installer", 1, /*wake=*/false);
  // The final tries outlast a short hold by another process.
  std::thread releaser([&held] {
    base::PlatformThread::Sleep(CrashCountStore::kFinalFlushRetryDelay * 3);
    held.reset();
  });
  store.reset();
  releaser.join();
  EXPECT_EQ(R"({"installer":1})", ReadCounts());
}

// A peer that keeps the file open (without letting it be renamed) neither
// stops the update nor loses track of the file: it reads the new counts
// through its own handle, and no other file appears beside it.
TEST_F(CrashCountStoreTest, UpdatesTheFileInPlaceWhileAPeerHasItOpen) {
  ASSERT_TRUE(base::WriteFile(counts_file_, R"({"installer":1})"));
  base::win::ScopedFileHandle peer = OpenAsPeer();
  ASSERT_TRUE(peer.is_valid());
  CrashCountStore store(counts_file_);
  store.Add("installer", 1, /*wake=*/true);
  ASSERT_TRUE(WaitForCounts(R"({"installer":2})")) << ReadCounts();

  char text[64] = {};
  DWORD read = 0;
  ASSERT_TRUE(::ReadFile(peer.get(), text, sizeof(text) - 1, &read, nullptr));
  EXPECT_STREQ(R"({"installer":2})", text);
  base::FileEnumerator files(temp_dir_.GetPath(), false, base::FileEnumerator::FILES);
  EXPECT_EQ(counts_file_, files.Next());
  EXPECT_EQ(base::FilePath(), files.Next());
}

TEST_F(CrashCountStoreTest, AnEmptyPathKeepsEverythingInMemory) {
  CrashCountStore store{base::FilePath()};
  store.Add("installer", 1, /*wake=*/true);
  base::PlatformThread::Sleep(base::TimeDelta(100));
  EXPECT_TRUE(base::IsDirectoryEmpty(temp_dir_.GetPath()));
}

}  // namespace
}  // namespace crash_reporter
