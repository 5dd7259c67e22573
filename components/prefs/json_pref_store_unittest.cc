/*
 * Tests what the store reads, when it writes and what ends up on disk, with real files in a
 * temporary folder. Most tests give the store a queue as its runner: releasing the last reference
 * fills the queue, pending() shows whether a write was posted, and RunAll performs it before the
 * file's text is compared. The last test uses a real pool instead, to cover the wait at shutdown.
 */
#include "components/prefs/json_pref_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/threading/sequenced_worker_pool.h"
#include "base/win/scoped_handle.h"

namespace {

// Holds posted tasks until the test runs them, so a test sees exactly what a
// released store left for its sequence.
class QueueTaskRunner : public base::SequencedTaskRunner {
 public:
  // Ignores the delay and keeps the order of posting. After StopAccepting it returns false and
  // does not keep the task, which is how a store meets a pool that is already shut down.
  bool PostDelayedTask(base::OnceClosure task, base::TimeDelta /*delay*/) override {
    if (!accepting_) return false;
    tasks_.push_back(std::move(task));
    return true;
  }
  bool RunsTasksInCurrentSequence() const override { return true; }

  size_t pending() const { return tasks_.size(); }
  void RunAll() {
    while (!tasks_.empty()) {
      base::OnceClosure task = std::move(tasks_.front());
      // Taken off the queue before it runs, so a task may post another and the loop will pick that
      // up too.
      tasks_.pop_front();
      std::move(task).Run();
    }
  }
  void StopAccepting() { accepting_ = false; }

 private:
  std::deque<base::OnceClosure> tasks_;
  bool accepting_ = true;
};

class JsonPrefStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    runner_ = std::make_shared<QueueTaskRunner>();
  }

  base::FilePath PathOf(std::wstring_view name) const { return temp_dir_.GetPath().Append(name); }

  // Reads at once and returns the only reference, so a reset() in the test destroys the store and
  // sets off its write.
  std::shared_ptr<JsonPrefStore> Open(const base::FilePath& path) {
    auto store = std::make_shared<JsonPrefStore>(path, runner_);
    store->ReadPrefs();
    return store;
  }

  static std::string Contents(const base::FilePath& path) {
    std::string contents;
    EXPECT_TRUE(base::ReadFileToString(path, &contents)) << path.AsUTF8Unsafe();
    return contents;
  }

  base::ScopedTempDir temp_dir_;
  std::shared_ptr<QueueTaskRunner> runner_;
};

// Each case prepares the path, reads it, changes the store, releases it and looks at the disk. The
// same change is made in every case, so read_only alone decides between zero posted writes and
// one.
TEST_F(JsonPrefStoreTest, ReadErrorsDecideWhetherTheStoreMayWrite) {
  enum Fixture { kMissing, kObject, kArray, kNotJson, kNotJsonAgain, kTooLarge, kLocked, kFolder };
  struct {
    const char* what;
    Fixture fixture;
    JsonPrefStore::PrefReadError error;
    bool read_only;
  } const kCases[] = {
      {"missing file", kMissing, JsonPrefStore::PREF_READ_ERROR_NO_FILE, false},
      {"object", kObject, JsonPrefStore::PREF_READ_ERROR_NONE, false},
      {"array", kArray, JsonPrefStore::PREF_READ_ERROR_JSON_TYPE, true},
      {"not JSON", kNotJson, JsonPrefStore::PREF_READ_ERROR_JSON_PARSE, false},
      {"not JSON again", kNotJsonAgain, JsonPrefStore::PREF_READ_ERROR_JSON_REPEAT, false},
      // Valid JSON, but many times any real preferences: damaged all the same.
      {"far too large", kTooLarge, JsonPrefStore::PREF_READ_ERROR_JSON_PARSE, false},
      {"locked", kLocked, JsonPrefStore::PREF_READ_ERROR_FILE_LOCKED, true},
      {"a folder in the way", kFolder, JsonPrefStore::PREF_READ_ERROR_ACCESS_DENIED, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    base::FilePath path = PathOf(L"installer_prefs.json");
    base::FilePath bad = PathOf(L"installer_prefs.bad");
    // Declared outside the switch so that the lock lasts through both the read and the release of
    // the store.
    base::win::ScopedFileHandle lock;
    std::string before;
    switch (c.fixture) {
      case kMissing:
        break;
      case kObject:
        before = R"({"a":{"b":"kept"}})";
        break;
      case kArray:
        before = "[1,2]";
        break;
      case kNotJson:
        before = "{\"a\":";
        break;
      case kNotJsonAgain:
        before = "{\"a\":";
        ASSERT_TRUE(base::WriteFile(bad, "older damage"));
        break;
      case kTooLarge:
        // Two bytes of JSON and 17,825,792 spaces: the text is an empty object, so only its size
        // can cause the error.
        before = "{}" + std::string(17 * 1024 * 1024, ' ');
        break;
      case kLocked:
        before = "{}";
        break;
      case kFolder:
        ASSERT_TRUE(base::CreateDirectory(path));
        break;
    }
    if (!before.empty()) {
      ASSERT_TRUE(base::WriteFile(path, before));
    }
    if (c.fixture == kLocked) {
      // Share mode 0 denies other opens while this handle lives, so the store's read meets a
      // sharing violation.
      lock.reset(::CreateFileW(path.value().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(lock.is_valid());
    }

    auto store = std::make_shared<JsonPrefStore>(path, runner_);
    EXPECT_EQ(c.error, store->ReadPrefs());
    EXPECT_EQ(c.error, store->GetReadError());
    EXPECT_EQ(c.read_only, store->ReadOnly());
    const base::Value* value = nullptr;
    EXPECT_EQ(c.fixture == kObject, store->GetValue("a.b", &value));

    // A damaged file is moved aside before the store is handed out.
    bool damaged = c.fixture == kNotJson || c.fixture == kNotJsonAgain || c.fixture == kTooLarge;
    if (damaged) {
      EXPECT_FALSE(base::PathExists(path));
      EXPECT_EQ(before, Contents(bad));
    }

    store->SetValue("x.y", base::Value(1));
    store.reset();
    // Let go only after the store is released, but before Contents has to open the same file.
    lock.reset();
    EXPECT_EQ(c.read_only ? 0u : 1u, runner_->pending());
    runner_->RunAll();

    if (c.fixture == kFolder) {
      EXPECT_TRUE(base::DirectoryExists(path));
    } else if (c.read_only) {
      EXPECT_EQ(before, Contents(path));
    } else if (c.fixture == kObject) {
      // The write replaces the whole file, so the old key survives only because it was read into
      // the store first.
      EXPECT_EQ(R"({"a":{"b":"kept"},"x":{"y":1}})", Contents(path));
    } else {
      EXPECT_EQ(R"({"x":{"y":1}})", Contents(path));
    }
    // The cases share both names, so leftovers would change the next one: a remaining "bad" file
    // would turn JSON_PARSE into JSON_REPEAT.
    ASSERT_TRUE(base::DeletePathRecursively(path));
    ASSERT_TRUE(base::DeleteFile(bad));
  }
}

TEST_F(JsonPrefStoreTest, WritesOnlyAChangedStoreAndOnlyOnItsRunner) {
  base::FilePath path = PathOf(L"installer_prefs.json");
  ASSERT_TRUE(base::WriteFile(path, R"({"n":1,"s":"x"})"));

  // Setting what is already there, or removing what is not, is no change.
  auto store = Open(path);
  store->SetValue("n", base::Value(1));
  store->RemoveValue("missing");
  store.reset();
  EXPECT_EQ(0u, runner_->pending());

  store = Open(path);
  // Keeps the store alive past the first reset() below, since the write belongs to the destructor
  // and not to one holder.
  auto second_reference = store;
  store->RemoveValue("s");
  store->SetValue("n", base::Value(2));
  store.reset();
  EXPECT_EQ(0u, runner_->pending()) << "written before the last reference went";
  second_reference.reset();
  ASSERT_EQ(1u, runner_->pending());
  EXPECT_EQ(R"({"n":1,"s":"x"})", Contents(path)) << "written outside the runner";
  runner_->RunAll();
  EXPECT_EQ(R"({"n":2})", Contents(path));
}

TEST_F(JsonPrefStoreTest, DamagedFileWithoutExtensionGetsBadAppended) {
  base::FilePath path = PathOf(L"Local State");
  // A lone FF byte is not valid UTF-8, so it cannot be JSON.
  ASSERT_TRUE(base::WriteFile(path, "\xff"));
  auto store = Open(path);
  EXPECT_EQ(JsonPrefStore::PREF_READ_ERROR_JSON_PARSE, store->GetReadError());
  EXPECT_EQ("\xff", Contents(PathOf(L"Local State.bad")));
}

TEST_F(JsonPrefStoreTest, MissingFolderGivesAnEmptyStore) {
  base::FilePath path = PathOf(L"absent").Append(L"installer_prefs.json");
  // Called directly because the store does not pass no_dir on.
  JsonPrefStore::ReadResult result = JsonPrefStore::ReadPreferenceFile(path);
  EXPECT_TRUE(result.no_dir);
  EXPECT_EQ(JsonPrefStore::PREF_READ_ERROR_NO_FILE, result.error);

  auto store = Open(path);
  EXPECT_FALSE(store->ReadOnly());
  store->SetValue("a", base::Value("b"));
  store.reset();
  runner_->RunAll();  // The write fails: the folder is not created for it.
  EXPECT_FALSE(base::PathExists(path.DirName()));
}

TEST_F(JsonPrefStoreTest, RunnerThatRefusesTasksStillGetsTheDataWritten) {
  base::FilePath path = PathOf(L"installer_prefs.json");
  auto store = Open(path);
  store->SetValue("a", base::Value(true));
  // Stopped after the change but before the release, so that the refused task is the final write.
  runner_->StopAccepting();
  store.reset();
  // There is no RunAll here: the text must be on disk as soon as reset() returns.
  EXPECT_EQ(R"({"a":true})", Contents(path));
}

TEST_F(JsonPrefStoreTest, ValueThatJsonCannotHoldLeavesTheFileAlone) {
  base::FilePath path = PathOf(L"installer_prefs.json");
  ASSERT_TRUE(base::WriteFile(path, R"({"a":1})"));
  auto store = Open(path);
  // JSON has no binary type, so serialising fails and no write is posted. The file must keep its
  // old text, not become empty or partial.
  store->SetValue("blob", base::Value(base::Value::BlobStorage{1, 2}));
  store.reset();
  runner_->RunAll();
  EXPECT_EQ(R"({"a":1})", Contents(path));
}

TEST_F(JsonPrefStoreTest, PoolShutdownCompletesTheWriteOfAReleasedStore) {
  auto pool = std::make_shared<base::SequencedWorkerPool>(2, "PrefsTaskPool",
                                                          base::TaskPriority::USER_VISIBLE);
  base::FilePath path = PathOf(L"installer_prefs.json");
  auto store =
      std::make_shared<JsonPrefStore>(path, JsonPrefStore::GetTaskRunnerForFile(path, pool.get()));
  store->ReadPrefs();
  store->SetValue("intl.app_locale", base::Value("fr"));
  store.reset();
  // The runner was made with BLOCK_SHUTDOWN, so the posted write is run before this returns and
  // the file can be read straight away.
  pool->Shutdown(0);
  EXPECT_EQ(R"({"intl":{"app_locale":"fr"}})", Contents(path));
}

}  // namespace
