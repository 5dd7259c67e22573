// The file operations on real files, as a transaction runs them.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/move_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/service/transactions/unpack_archive_operation.h"

namespace installer {
namespace {

using Tree = std::map<std::wstring, std::string>;

// A copy of this test program, started suspended: its image is mapped, as a
// running browser's is, until the process ends.
class RunningProgram {
 public:
  // Uses the test's own executable because it is one that surely starts here. Suspended, it runs
  // none of its code, so no tests start a second time.
  explicit RunningProgram(const base::FilePath& path) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_TRUE(base::CreateDirectory(path.DirName()));
    EXPECT_TRUE(base::CopyFile(base::FilePath(self), path));
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write to the command line, hence a string of its own rather than a
    // constant. The quotes keep a path with spaces together as one argument.
    std::wstring command_line = L"\"" + path.value() + L"\"";
    EXPECT_TRUE(::CreateProcessW(path.value().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                 CREATE_SUSPENDED, nullptr, nullptr, &startup, &info));
    // Both handles from CreateProcessW belong to the caller; the members close them, after the
    // destructor body has used the process handle.
    process_.reset(info.hProcess);
    thread_.reset(info.hThread);
  }
  // TerminateProcess() only starts the end of the process. The wait matters because the image
  // stays mapped until the process is gone, and a mapped file would keep the temporary folder from
  // being deleted.
  ~RunningProgram() {
    ::TerminateProcess(process_.get(), 0);
    ::WaitForSingleObject(process_.get(), INFINITE);
  }

 private:
  base::win::ScopedHandle process_;
  base::win::ScopedHandle thread_;
};

// Gives each test a fresh temporary folder, and one transaction and error record to run its
// operations with. Most checks compare a snapshot of the whole folder, so a stray file or folder
// shows up as well as a missing one.
class FileOperationsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }

  base::FilePath Path(const wchar_t* relative) const { return temp_.GetPath().Append(relative); }
  // Makes the parent folders too, so a test can name a deep path at once. A failed ASSERT_ leaves
  // only this helper: the test is marked as failed but goes on.
  void Write(const wchar_t* relative, std::string_view contents) {
    ASSERT_TRUE(base::CreateDirectory(Path(relative).DirName()));
    ASSERT_TRUE(base::WriteFile(Path(relative), contents));
  }
  // EXPECT_ and not ASSERT_, since ASSERT_ can only be used in a function that returns void.
  std::string Read(const wchar_t* relative) const {
    std::string contents;
    EXPECT_TRUE(base::ReadFileToString(Path(relative), &contents));
    return contents;
  }
  // Maps each path below the temporary folder to the file's contents, or to "<folder>" for a
  // folder. Equal snapshots therefore mean the same names and the same bytes.
  Tree Snapshot() const { return test::ListTree(temp_.GetPath()); }

  base::ScopedTempDir temp_;
  // Declared after |temp_| and so destroyed before it: what the operations still do in their
  // destructors happens while the folder exists.
  Transaction transaction_;
  InstallerError error_;
};

// Files moved aside end in ".old", so 1 means that one is waiting for the commit or the restart,
// and 0 that none is left over.
int CountOld(const Tree& tree) {
  int count = 0;
  for (const auto& entry : tree) count += entry.first.ends_with(L".old");
  return count;
}

// The pending deletions that the system carries out at the next restart.
std::wstring PendingRenames() {
  wchar_t buffer[32768] = {};
  // In bytes, as RegGetValueW counts: 65536 less 4 leaves two zero characters at the end of the
  // buffer.
  DWORD size = sizeof(buffer) - sizeof(wchar_t) * 2;
  ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                 L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size);
  // |size| now holds the bytes read, including the terminating zeros, so it is divided to give
  // characters.
  std::wstring all(buffer, size / sizeof(wchar_t));
  // A REG_MULTI_SZ is a run of zero-terminated strings; turning the zeros into bars gives one line
  // that can be searched and printed.
  for (auto& c : all) c = c ? c : L'|';
  return all;
}

TEST_F(FileOperationsTest, CopyOverAFileIsUndoneByteForByte) {
  // A zero byte, a byte outside ASCII and a line break: handling the contents as text or as a
  // zero-terminated string would change them.
  constexpr char kOldBytes[] = "old\0\xff\r\n contents";
  // The length is given because a string built from the pointer alone would end at the zero, after
  // "old". The array has 17 bytes; less the literal's own terminator, 16 remain.
  const std::string old_contents(kOldBytes, sizeof(kOldBytes) - 1);
  Write(L"new.bin", "new");
  Write(L"dir\\file.bin", old_contents);
  Tree before = Snapshot();
  // The destination exists, so two operations are recorded: the one that moves the old file aside
  // and the copy.
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"new.bin"), Path(L"dir\\file.bin")), &error_));
  // The old file waits beside the copy, under a name of its own.
  EXPECT_EQ(transaction_.size(), 2u);
  EXPECT_EQ(Read(L"dir\\file.bin"), "new");
  EXPECT_EQ(CountOld(Snapshot()), 1);
  transaction_.RollbackAll();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileOperationsTest, CopyOverAFileCommitsByRemovingTheOldOne) {
  Write(L"new.bin", "new");
  Write(L"dir\\file.bin", "old");
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"new.bin"), Path(L"dir\\file.bin")), &error_));
  transaction_.Commit();
  // The source is still there, as this is a copy, and the commit has left no .old file.
  EXPECT_EQ(Snapshot(),
            (Tree{{L"dir", "<folder>"}, {L"dir\\file.bin", "new"}, {L"new.bin", "new"}}));
}

TEST_F(FileOperationsTest, FailedCopiesLeaveEverythingAsItWas) {
  Write(L"new.bin", "new");
  Write(L"dir\\file.bin", "old");
  Tree before = Snapshot();
  // The old file was moved aside before the parent reference was noticed.
  EXPECT_FALSE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"dir\\..\\new.bin"), Path(L"dir\\file.bin")),
      &error_));
  EXPECT_EQ(error_.message, "One of the paths references parent.");
  // No RollbackAll() was called: a failing Run() must itself put back what its sub-operations did,
  // here the old file that was moved aside.
  EXPECT_EQ(Snapshot(), before);

  // The folders made for a copy whose source is missing go again.
  error_ = {};
  EXPECT_FALSE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"missing.bin"), Path(L"a\\b\\file.bin")), &error_));
  EXPECT_EQ(error_.message,
            "The source file " + Path(L"missing.bin").AsUTF8Unsafe() + " does not exist.");
  // The path is that of the missing source, not of the destination, so the report points at the
  // file that caused the failure.
  EXPECT_EQ(error_.path, Path(L"missing.bin").value());
  EXPECT_EQ(Snapshot(), before);
  // Neither failed run may stay recorded, or a later rollback would undo it a second time.
  EXPECT_TRUE(transaction_.empty());
}

TEST_F(FileOperationsTest, CreatedFoldersAreRemovedOnlyWhileEmpty) {
  Write(L"existing\\keep.txt", "keep");
  Tree before = Snapshot();
  // Both a and b are missing, so one operation has to make two folders and its rollback has to
  // remove two, while "existing" was there before and stays.
  ASSERT_TRUE(
      transaction_.Run(std::make_unique<CreateFolderOperation>(Path(L"existing\\a\\b")), &error_));
  EXPECT_TRUE(base::DirectoryExists(Path(L"existing\\a\\b")));
  transaction_.RollbackAll();
  EXPECT_EQ(Snapshot(), before);

  ASSERT_TRUE(
      transaction_.Run(std::make_unique<CreateFolderOperation>(Path(L"existing\\a\\b")), &error_));
  // A file that no operation placed: the rollback must leave b because of it, and a because it
  // holds b.
  Write(L"existing\\a\\b\\gained.txt", "not ours");
  transaction_.RollbackAll();
  EXPECT_EQ(Read(L"existing\\a\\b\\gained.txt"), "not ours");

  // Relies on the machine having no drive R:, so that not even the root of the path exists as an
  // ancestor to start from.
  EXPECT_FALSE(transaction_.Run(
      std::make_unique<CreateFolderOperation>(base::FilePath(L"R:\\no\\such\\drive")), &error_));
  EXPECT_EQ(error_.message, "Failed folder creation: No valid ancestor found");
  EXPECT_EQ(error_.path, L"R:\\no\\such\\drive");
}

TEST_F(FileOperationsTest, DeletionMovesAsideUntilCommit) {
  const base::FilePath file = Path(L"mine\\dir\\sub\\file.txt");
  const base::FilePath top = Path(L"mine\\dir");
  // Nothing to delete is no failure, and nothing to undo or commit.
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<DeleteFileOperation>(Path(L"missing.txt"), true, top), &error_));
  Write(L"mine\\dir\\sub\\file.txt", "contents");
  ASSERT_TRUE(transaction_.Run(std::make_unique<DeleteFileOperation>(file, false, top), &error_));
  EXPECT_FALSE(base::PathExists(file));
  EXPECT_EQ(CountOld(Snapshot()), 1);
  // The transaction can be used again after a rollback, which the second deletion below depends
  // on.
  transaction_.RollbackAll();
  EXPECT_EQ(Read(L"mine\\dir\\sub\\file.txt"), "contents");
  EXPECT_EQ(CountOld(Snapshot()), 0);

  // The commit also removes the folders the deletion emptied, up to the
  // folder it was given and no further: the empty folder above it stays.
  ASSERT_TRUE(transaction_.Run(std::make_unique<DeleteFileOperation>(file, false, top), &error_));
  transaction_.Commit();
  // The walk removes sub, then dir, which is the given top, and ends before mine.
  EXPECT_EQ(Snapshot(), (Tree{{L"mine", "<folder>"}}));
}

TEST_F(FileOperationsTest, DeletionRefusesWhenItsOldNameIsTaken) {
  Write(L"file.txt", "contents");
  // The name is made of the current second; cover the next one too.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // The operation reads the clock after the test does, so the second may have changed by then.
  // With now = 1000 the names file.txt.1000.old and file.txt.1001.old are both taken.
  for (auto second : {now, now + 1})
    Write((L"file.txt." + std::to_wstring(second) + L".old").c_str(), "taken");
  // Taken after the blocking files were written, so they too must come through the refused
  // deletion unchanged.
  Tree before = Snapshot();
  EXPECT_FALSE(
      transaction_.Run(std::make_unique<DeleteFileOperation>(Path(L"file.txt"), false), &error_));
  // Only the start is compared, since the name in conflict depends on the time.
  EXPECT_TRUE(error_.message.starts_with(".old file '")) << error_.message;
  EXPECT_EQ(Snapshot(), before);
}

// A user without write and delete access to the file, whose grant the test
// allows or refuses.
class NoDeleteAccess : public SecurityUtilsImpl {
 public:
  // Static because the factory makes a new object for each request: the test has no object to set
  // up or to ask, so both flags live in the class. The test sets |grant| before each step.
  static inline bool grant = false;
  static inline bool granted_for_good = false;
  // Denies whatever is asked, which forces the operation on to GrantAccess().
  bool HasAccess(const std::wstring&, SE_OBJECT_TYPE, DWORD) override { return false; }
  // Changes no access list; it only notes the request and returns the chosen answer. The real file
  // can be deleted by the test's user, so a pretended grant is enough for the deletion to go
  // through.
  bool GrantAccess(const std::wstring&, SE_OBJECT_TYPE type, DWORD access, bool permanent,
                   std::unique_ptr<SavedSecurity>*) override {
    // Comparing with the whole mask demands each of its bits. FILE_GENERIC_WRITE combines several
    // rights, so a mere non-zero test would be content with one of them. Each call overwrites the
    // flag, so it tells about the latest request.
    granted_for_good = grant && permanent && type == SE_FILE_OBJECT &&
                       (access & (FILE_GENERIC_WRITE | DELETE)) == (FILE_GENERIC_WRITE | DELETE);
    return grant;
  }
};

TEST_F(FileOperationsTest, DeletionFirstObtainsTheAccessItNeeds) {
  SecurityUtilsFactory previous = SetSecurityUtilsFactory(
      []() -> std::unique_ptr<SecurityUtils> { return std::make_unique<NoDeleteAccess>(); });
  Write(L"file.txt", "contents");
  const Tree before = Snapshot();

  NoDeleteAccess::grant = false;
  // With the grant refused the operation has to give up before it touches the file, which the
  // snapshot confirms.
  EXPECT_FALSE(
      transaction_.Run(std::make_unique<DeleteFileOperation>(Path(L"file.txt"), false), &error_));
  EXPECT_EQ(error_.message, "Cannot obtain proper permissions on the file");
  EXPECT_EQ(error_.path, Path(L"file.txt").value());
  EXPECT_EQ(Snapshot(), before);

  NoDeleteAccess::grant = true;
  EXPECT_TRUE(
      transaction_.Run(std::make_unique<DeleteFileOperation>(Path(L"file.txt"), false), &error_));
  EXPECT_TRUE(NoDeleteAccess::granted_for_good);
  EXPECT_FALSE(base::PathExists(Path(L"file.txt")));
  // The checks above are EXPECT_, which go on after a failure, so this line is reached and later
  // tests get the previous factory back.
  SetSecurityUtilsFactory(previous);
}

TEST_F(FileOperationsTest, RunningProgramIsMovedAsideAndRemovedAtRestart) {
  // Local to the test body, so the process has ended before the fixture deletes the temporary
  // folder.
  RunningProgram program(Path(L"app\\app.exe"));
  Write(L"update\\app.exe", "new program");

  // An uninstallation must not take a running program's files away.
  EXPECT_FALSE(transaction_.Run(std::make_unique<DeleteFileOperation>(Path(L"app\\app.exe"), true),
                                &error_));
  EXPECT_TRUE(error_.message.starts_with("Cannot move the file to .old: ")) << error_.message;
  EXPECT_TRUE(base::PathExists(Path(L"app\\app.exe")));
  EXPECT_EQ(CountOld(Snapshot()), 0);

  // An update replaces it all the same: it can be renamed, not removed.
  std::string original = Read(L"app\\app.exe");
  // The running image is renamed and the new file takes the freed name. The process keeps using
  // the renamed file.
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"update\\app.exe"), Path(L"app\\app.exe")),
      &error_));
  EXPECT_EQ(Read(L"app\\app.exe"), "new program");
  // The new program has to go first to free the name; then the old one, still running, is renamed
  // back.
  transaction_.RollbackAll();
  EXPECT_EQ(Read(L"app\\app.exe"), original);

  ASSERT_TRUE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"update\\app.exe"), Path(L"app\\app.exe")),
      &error_));
  transaction_.Commit();
  EXPECT_EQ(Read(L"app\\app.exe"), "new program");
  Tree after = Snapshot();
  // The image is still mapped, so the commit could not delete the old file. Exactly one must be
  // left for the loop below to find the right name.
  ASSERT_EQ(CountOld(after), 1);
  std::wstring old_name;
  for (const auto& entry : after) {
    if (entry.first.ends_with(L".old")) old_name = entry.first;
  }
  EXPECT_NE(PendingRenames().find(Path(old_name.c_str()).value()), std::wstring::npos);
}

TEST_F(FileOperationsTest, MoveIsUndoneAndCommitRemovesTheEmptiedSource) {
  Write(L"from\\deep\\file.txt", "contents");
  Write(L"keep.txt", "keep");
  Tree before = Snapshot();
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<MoveFileOperation>(Path(L"from\\deep\\file.txt"), Path(L"to\\a\\file.txt")),
      &error_));
  EXPECT_EQ(Read(L"to\\a\\file.txt"), "contents");
  transaction_.RollbackAll();
  // Equality also covers the folders to and to\a, which were made for the move and must be gone
  // again.
  EXPECT_EQ(Snapshot(), before);

  ASSERT_TRUE(transaction_.Run(
      std::make_unique<MoveFileOperation>(Path(L"from\\deep\\file.txt"), Path(L"to\\a\\file.txt")),
      &error_));
  // The operation's destructor removes from\deep, then from, and tries the temporary folder next.
  // That one still holds keep.txt and to, so the walk ends there.
  transaction_.Commit();
  EXPECT_EQ(Snapshot(), (Tree{{L"keep.txt", "keep"},
                              {L"to", "<folder>"},
                              {L"to\\a", "<folder>"},
                              {L"to\\a\\file.txt", "contents"}}));
}

class UnpackArchiveOperationTest : public FileOperationsTest {
 protected:
  // The package as the fetcher leaves it.
  base::FilePath Package(const wchar_t* archive) {
    // Has no file extension, so unpacking has to manage without one.
    base::FilePath package = Path(L"package\\tarna_package");
    EXPECT_TRUE(base::CreateDirectory(package.DirName()));
    EXPECT_TRUE(base::CopyFile(test::TestArchive(archive), package));
    return package;
  }
  // Unpacks into install\1.0, which no test makes beforehand, so a rollback has to remove the
  // folder along with its contents.
  bool Unpack(const base::FilePath& package) {
    return transaction_.Run(std::make_unique<UnpackArchiveOperation>(package, Path(L"install\\1.0"),
                                                                     &unpacker_, nullptr),
                            &error_);
  }

  LzmaUtil unpacker_;
};

TEST_F(UnpackArchiveOperationTest, UnpacksClosesTheArchiveAndIsUndone) {
  base::FilePath package = Package(L"plain.7z");
  Tree before = Snapshot();
  ASSERT_TRUE(Unpack(package)) << error_.message;
  // Both lists hold paths relative to their own top folder, so the two trees can be compared
  // directly.
  EXPECT_EQ(test::ListTree(Path(L"install\\1.0")), test::ListTree(test::TestArchiveTree()));
  // The process that fetched the package removes it while this one goes on.
  EXPECT_TRUE(base::DeleteFile(package));
  // Different contents under the same name show that the rollback removes only what was unpacked
  // and leaves the package alone.
  ASSERT_TRUE(base::WriteFile(package, "x"));
  transaction_.RollbackAll();
  EXPECT_EQ(Snapshot(), (Tree{{L"package", "<folder>"}, {L"package\\tarna_package", "x"}}));
}

TEST_F(UnpackArchiveOperationTest, FailuresLeaveNothingBehind) {
  for (const wchar_t* archive : {L"late_damage.7z", L"dotdot.7z", L"truncated.7z"}) {
    // Names the archive in each failure message, since the checks are the same for all three.
    SCOPED_TRACE(base::WideToUTF8(archive));
    error_ = {};
    base::FilePath package = Package(archive);
    Tree before = Snapshot();
    EXPECT_FALSE(Unpack(package));
    EXPECT_TRUE(error_.message.starts_with("Could not lzma unpack, error code: "))
        << error_.message;
    // There was no install folder before, so a leftover empty one would fail this as much as a
    // leftover file.
    EXPECT_EQ(Snapshot(), before);
    // Deleting the package also shows that a failed unpacking does not keep the archive open.
    EXPECT_TRUE(base::DeleteFile(package));
  }
  error_ = {};
  EXPECT_FALSE(Unpack(Path(L"package\\missing")));
  EXPECT_EQ(error_.message,
            "The archive " + Path(L"package\\missing").AsUTF8Unsafe() + " does not exist.");
  EXPECT_FALSE(base::PathExists(Path(L"install")));
}

TEST_F(UnpackArchiveOperationTest, AWholeRunIsUndoneLastFirst) {
  Write(L"install\\old\\tarna.exe", "old program");
  Write(L"install\\status.json", "{}");
  Write(L"new_status.json", "{\"v\":1}");
  base::FilePath package = Package(L"plain.7z");
  Tree before = Snapshot();
  ASSERT_TRUE(Unpack(package));
  // Takes a file out of the unpacked folder, which makes the order of undoing matter: a.txt has to
  // return to install\1.0 before the unpacking is undone, or it would be put back into a folder
  // already removed.
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<MoveFileOperation>(Path(L"install\\1.0\\a.txt"), Path(L"install\\a.txt")),
      &error_));
  ASSERT_TRUE(transaction_.Run(
      std::make_unique<CopyFileOperation>(Path(L"new_status.json"), Path(L"install\\status.json")),
      &error_));
  // The folder old is emptied here but would only be removed at commit, so the rollback still
  // finds it when it moves the file back.
  ASSERT_TRUE(transaction_.Run(std::make_unique<DeleteFileOperation>(
                                   Path(L"install\\old\\tarna.exe"), true, Path(L"install")),
                               &error_));
  transaction_.RollbackAll();
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace installer
