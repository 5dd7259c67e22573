#include "desktop/windows/installer/steps/cleanup_batch.h"

#include <windows.h>

#include <string>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr char kPid1Wait[] =
    "IF %PID1_RUNNING%==TRUE (\n"
    "TASKLIST /FI \"PID eq 1234\" | FIND /c /i \".exe\"\n"
    "IF ERRORLEVEL 1 SET PID1_RUNNING=FALSE\n"
    ")\n";

TEST(CleanupBatchTest, OwnProcessOnlyAndNothingLeft) {
  CleanupBatch batch;
  batch.pids = {1234, 0, 0};
  EXPECT_EQ(std::string("SET PID1_RUNNING=TRUE\n"
                        ":again\n") +
                kPid1Wait +
                "ping -n 2 127.0.0.1\n"
                "IF %PID1_RUNNING%==TRUE GOTO :again\n"
                "del %0\n",
            BuildCleanupBatch(batch));
}

// Folders go deepest first, or the outer one would still hold the inner.
TEST(CleanupBatchTest, AllProcessesFilesAndTheFoldersAboveThem) {
  CleanupBatch batch;
  batch.pids = {1234, 0, 77};
  batch.files = {base::FilePath(L"C:\\A\\B\\file"), base::FilePath(L"C:\\A\\top")};
  for (const base::FilePath& file : batch.files)
    AddFoldersAbove(file, base::FilePath(L"C:\\A"), &batch.folders);
  EXPECT_EQ(std::string("SET PID1_RUNNING=TRUE\n"
                        "SET PID3_RUNNING=TRUE\n"
                        ":again\n") +
                kPid1Wait +
                "IF %PID3_RUNNING%==TRUE (\n"
                "TASKLIST /FI \"PID eq 77\" | FIND /c /i \".exe\"\n"
                "IF ERRORLEVEL 1 SET PID3_RUNNING=FALSE\n"
                ")\n"
                "ping -n 2 127.0.0.1\n"
                "IF %PID1_RUNNING%==TRUE GOTO :again\n"
                "IF %PID3_RUNNING%==TRUE GOTO :again\n"
                "del \"C:\\A\\B\\file\"\n"
                "del \"C:\\A\\top\"\n"
                "rmdir \"C:\\A\\B\"\n"
                "rmdir \"C:\\A\"\n"
                "del %0\n",
            BuildCleanupBatch(batch));
}

// What an elevated helper reads back: exactly a batch the installer writes,
// and nothing more or less.
TEST(CleanupBatchTest, ReadsBackOnlyWhatItWrites) {
  CleanupBatch batch;
  batch.pids = {1234, 56, 77};
  batch.files = {base::FilePath(L"C:\\A\\100% sure\\file"), base::FilePath(L"C:\\A\\top")};
  for (const base::FilePath& file : batch.files)
    AddFoldersAbove(file, base::FilePath(L"C:\\A"), &batch.folders);
  const std::string text = BuildCleanupBatch(batch);
  const std::optional<CleanupBatch> read = ParseCleanupBatch(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(batch.pids, read->pids);
  EXPECT_EQ(batch.files, read->files);
  EXPECT_EQ(batch.folders, read->folders);

  const std::string changed[] = {
      text + "calc\n",
      "@echo off\n" + text,
      text.substr(0, text.size() - 1),
      std::string(text).replace(text.find("ping"), 4, "pong"),
      std::string(text).replace(text.find("del \""), 4, "del /s "),
  };
  for (const std::string& other : changed) EXPECT_FALSE(ParseCleanupBatch(other)) << other;
}

// The folders above the installation are the user's, empty or not.
TEST(CleanupBatchTest, FoldersAboveStopAtTheInstallationFolder) {
  const base::FilePath top(L"C:\\Users\\me\\Apps\\tarna\\");
  std::set<std::wstring> folders;
  AddFoldersAbove(base::FilePath(L"C:\\Users\\me\\Apps\\Tarna\\1.0\\sub\\a.dll"), top, &folders);
  EXPECT_EQ(folders, (std::set<std::wstring>{L"C:\\Users\\me\\Apps\\Tarna",
                                             L"C:\\Users\\me\\Apps\\Tarna\\1.0",
                                             L"C:\\Users\\me\\Apps\\Tarna\\1.0\\sub"}));
  folders.clear();
  AddFoldersAbove(base::FilePath(L"C:\\Users\\me\\Apps\\a.dll"), top, &folders);
  EXPECT_TRUE(folders.empty());
}

TEST(CleanupBatchTest, PathsThatCmdWouldReadOtherwise) {
  struct Case {
    const wchar_t* path;
    std::optional<std::string> written;
  } cases[] = {
      {L"C:\\Tarna\\100%\\a b.dll", "\"C:\\Tarna\\100%%\\a b.dll\""},
      {L"C:\\Tarna\\%PATH%.dll", "\"C:\\Tarna\\%%PATH%%.dll\""},
      // Would end the quoted name and let the rest run as a command.
      {L"C:\\Tarna\\a\" & calc & \".dll", std::nullopt},
      {L"C:\\Tarna\\line\nbreak.dll", std::nullopt},
      {L"C:\\Tarna\\tab\t.dll", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.written, QuoteBatchPath(base::FilePath(c.path))) << c.path;
  }
  CleanupBatch batch;
  batch.files = {base::FilePath(L"C:\\a\"b"), base::FilePath(L"C:\\kept")};
  EXPECT_NE(std::string::npos, BuildCleanupBatch(batch).find("\ndel \"C:\\kept\"\ndel %0\n"));
  EXPECT_EQ(std::string::npos, BuildCleanupBatch(batch).find("a\"b"));
}

base::FilePath StandIn() {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return base::FilePath(exe).DirName().Append(L"test_data\\steps\\process_list_stand_in.exe");
}

class CleanupBatchRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    folder_ = temp_.GetPath().Append(L"Tarna");
    ASSERT_TRUE(base::CreateDirectory(folder_.Append(L"sub")));
  }

  base::FilePath Leftover(const wchar_t* relative) {
    const base::FilePath path = folder_.Append(relative);
    EXPECT_TRUE(base::WriteFile(path, "left"));
    batch_.files.push_back(path);
    AddFoldersAbove(path, folder_, &batch_.folders);
    return path;
  }

  // cmd runs the batch in |working_folder|, as it would from the system
  // folder.
  base::Process Run(const base::FilePath& working_folder) {
    const base::FilePath file = folder_.Append(L"k.bat");
    EXPECT_TRUE(base::WriteFile(file, BuildCleanupBatch(batch_)));
    base::LaunchOptions options;
    options.start_hidden = true;
    options.current_directory = working_folder;
    return base::LaunchProcess(base::CommandLine(file), options);
  }

  static bool Ended(const base::Process& process, int seconds) {
    int exit_code = 0;
    return process.WaitForExitWithTimeout(std::chrono::seconds(seconds), &exit_code);
  }

  base::ScopedTempDir temp_;
  base::FilePath folder_;
  CleanupBatch batch_;
};

// Whatever the name holds, the line names that file when cmd reads it.
TEST_F(CleanupBatchRunTest, DeletesLeftoversByTheirNames) {
  batch_.pids = {::GetCurrentProcessId(), 0, 0};
  const base::FilePath files[] = {Leftover(L"100% sure.dll"), Leftover(L"caf\u00e9.dll"),
                                  Leftover(L"sub\\\u65e5\u672c\u8a9e.dll")};
  const base::FilePath keep = temp_.GetPath().Append(L"keep.txt");
  ASSERT_TRUE(base::WriteFile(keep, "mine"));
  ASSERT_TRUE(Ended(Run(temp_.GetPath()), 60));
  for (const base::FilePath& file : files)
    EXPECT_FALSE(base::PathExists(file)) << file.AsUTF8Unsafe();
  EXPECT_FALSE(base::PathExists(folder_.Append(L"sub")));
  EXPECT_FALSE(base::PathExists(folder_.Append(L"k.bat")));
  EXPECT_TRUE(base::PathExists(keep));
}

// The process list comes from stand-ins here: the batch holds back while
// the listed process runs.
TEST_F(CleanupBatchRunTest, WaitsWhileAListedProcessRuns) {
  const base::FilePath tools = temp_.GetPath().Append(L"tools");
  ASSERT_TRUE(base::CreateDirectory(tools));
  const base::FilePath running = tools.Append(L"running");
  ASSERT_TRUE(base::WriteFile(running, ""));
  for (const wchar_t* name : {L"tasklist.exe", L"find.exe"})
    ASSERT_TRUE(base::CopyFile(StandIn(), tools.Append(name)));
  batch_.pids = {4242, 0, 0};
  const base::FilePath file = Leftover(L"in use.dll");

  base::Process batch = Run(tools);
  EXPECT_FALSE(Ended(batch, 4));
  EXPECT_TRUE(base::PathExists(file));
  ASSERT_TRUE(base::DeleteFile(running));
  EXPECT_TRUE(Ended(batch, 60));
  EXPECT_FALSE(base::PathExists(file));
}

}  // namespace
}  // namespace installer
