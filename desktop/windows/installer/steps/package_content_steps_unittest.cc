/*
 * Runs single steps directly, without the scheduler, against real files in a temporary folder and
 * a fake context. Each test lays out package, installation and version folders, calls Run() once
 * per attempt, and then looks at the disk, the returned result and the new status in the context.
 * Old versions are set up by writing real status files, so the removal tests also go through the
 * reading and path checks. Some files are held open without sharing to make an operation fail.
 */
#include "desktop/windows/installer/steps/package_content_steps.h"

#include <windows.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/steps/copy_file_steps.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class PackageContentStepsTest : public testing::Test {
 protected:
  // The layout for all tests is package and Tarna side by side, with Tarna\3.0 as the version
  // being installed. A file beside them, directly in the temporary folder, therefore counts as
  // outside the installation.
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    context_ = std::make_unique<FakeStepContext>();
    context_->package_folder = temp_.GetPath().Append(L"package");
    context_->install_folder = temp_.GetPath().Append(L"Tarna");
    context_->version_folder = context_->install_folder.Append(L"3.0");
    ASSERT_TRUE(base::CreateDirectory(context_->package_folder));
    ASSERT_TRUE(base::CreateDirectory(context_->version_folder));
  }

  static void Touch(const base::FilePath& path) {
    ASSERT_TRUE(base::CreateDirectory(path.DirName()));
    ASSERT_TRUE(base::WriteFile(path, "x"));
  }

  // Makes a single attempt, so a "retry" status comes back as it is and nothing is repeated.
  StepResult Run(InstallerStep* step, int attempt = 0) {
    // Starts out as failed, so a step that forgets to set its result cannot pass for a success.
    StepResult result(StepResult::kStepFailed);
    step->Run(&result, attempt);
    return result;
  }

  // Stores an old status of |subfolder| with |files| in the old-status
  // folder, under |name|.
  base::FilePath WriteOldStatus(const wchar_t* name, const wchar_t* subfolder,
                                std::vector<base::FilePath> files) {
    // The text is written as JSON whatever the name, so |name| has to contain ".json." for the
    // step to choose the matching reader.
    InstallationStatus status(kStatusSourceGenerated);
    status.version = "old";
    status.path = context_->install_folder;
    status.subfolder = base::FilePath(subfolder);
    status.files = std::move(files);
    const base::FilePath folder = context_->install_folder.Append(kOldStatusFolderName);
    EXPECT_TRUE(base::CreateDirectory(folder));
    const base::FilePath file = folder.Append(name);
    EXPECT_TRUE(JsonInstallationStatusWriter::Write(status, file));
    return file;
  }

  base::FilePath InInstall(const wchar_t* relative) const {
    return context_->install_folder.Append(relative);
  }

  base::ScopedTempDir temp_;
  std::unique_ptr<FakeStepContext> context_;
};

TEST_F(PackageContentStepsTest, CopyStepsRecordWhatTheyCopied) {
  Touch(context_->package_folder.Append(L"locales\\de.pak"));
  Touch(context_->package_folder.Append(L"tarna.exe"));
  InstallFileCopyStep file_step(context_.get(), base::FilePath(L"locales\\de.pak"));
  RootFileCopyStep root_step(context_.get(), base::FilePath(L"tarna.exe"));
  // The name carries the relative path, which tells the copy steps of a package apart.
  EXPECT_EQ(file_step.name(), "copy_file:locales\\de.pak");
  EXPECT_EQ(Run(&file_step).status, StepResult::kStepSucceeded);
  EXPECT_EQ(Run(&root_step).status, StepResult::kStepSucceeded);
  EXPECT_TRUE(base::PathExists(context_->version_folder.Append(L"locales\\de.pak")));
  EXPECT_TRUE(base::PathExists(InInstall(L"tarna.exe")));
  EXPECT_EQ(context_->new_status.files,
            std::vector<base::FilePath>{base::FilePath(L"locales\\de.pak")});
  EXPECT_EQ(context_->new_status.root_files,
            std::vector<base::FilePath>{base::FilePath(L"tarna.exe")});
  // A first attempt that succeeds reports nothing.
  EXPECT_TRUE(context_->events.empty());

  // A missing source: retried, reported, and nothing recorded.
  InstallFileCopyStep missing(context_.get(), base::FilePath(L"gone.dll"));
  // Attempt 1 is the second try, which is why a retry event is expected below.
  const StepResult result = Run(&missing, 1);
  EXPECT_EQ(result.status, StepResult::kStepRetryThenFail);
  EXPECT_EQ(result.error.code, kResultFileCopyFailed);
  // The path reported is the target in the version folder, although it is the source that is
  // missing.
  EXPECT_EQ(result.error.path, context_->version_folder.Append(L"gone.dll").value());
  // Finding the text at position 0 means that the message starts with it. The rest, with the
  // folder and the system's reason, varies.
  EXPECT_EQ(result.error.message.rfind("Failed copying gone.dll to ", 0), 0u)
      << result.error.message;
  EXPECT_EQ(context_->events, std::vector<std::string>{"file_copy_retry"});
  // Still the one file copied above.
  EXPECT_EQ(context_->new_status.files.size(), 1u);
}

TEST_F(PackageContentStepsTest, PrefDefaultOverridesAreOptional) {
  PrefDefaultOverridesCopyStep step(context_.get());
  const base::FilePath source = context_->package_folder.Append(kPrefDefaultOverridesFileName);
  const base::FilePath target = InInstall(kPrefDefaultOverridesFileName);
  // There is no source file yet, and that counts as success.
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  // Text that is not JSON is passed over: the step succeeds but must not copy it.
  ASSERT_TRUE(base::WriteFile(source, "not json"));
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_FALSE(base::PathExists(target));
  ASSERT_TRUE(base::WriteFile(source, R"({"homepage":"x"})"));
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_TRUE(base::PathExists(target));

  // A copy that fails is skipped after its retries, not fatal.
  base::win::ScopedHandle locked(
      ::CreateFileW(target.value().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // Share mode 0 shuts out every other open of the target, so copying over it has to fail. Without
  // this check a failed lock would make the next expectation misleading.
  ASSERT_TRUE(locked.is_valid());
  EXPECT_EQ(Run(&step).status, StepResult::kStepRetryThenSkip);
}

// One file is missing from each list except that the extra list has nothing else: b.dll, s.exe and
// x.dat come out in the order normal, root, extra.
TEST_F(PackageContentStepsTest, VerifyNamesEveryUnreadableFileInListOrder) {
  Touch(context_->package_folder.Append(L"a.dll"));
  Touch(context_->package_folder.Append(L"r.exe"));
  VerifyPackageContentsStep failing(context_.get(), {"a.dll", "b.dll"}, {"r.exe", "s.exe"},
                                    {"x.dat"});
  const StepResult result = Run(&failing);
  EXPECT_EQ(result.status, StepResult::kStepFailed);
  EXPECT_EQ(result.error.message,
            "Package verification failed, files 'b.dll s.exe x.dat' cannot be opened.");

  // Unpacked straight into the version folder: the files are recorded here.
  context_->direct_unpacking = true;
  // The same names now have to exist in the version folder, because direct unpacking changes where
  // the step looks.
  Touch(context_->version_folder.Append(L"a.dll"));
  Touch(context_->version_folder.Append(L"r.exe"));
  VerifyPackageContentsStep passing(context_.get(), {"a.dll"}, {"r.exe"}, {});
  EXPECT_EQ(Run(&passing).status, StepResult::kStepSucceeded);
  // r.exe was checked as well but is not among the normal files of the status.
  EXPECT_EQ(context_->new_status.files, std::vector<base::FilePath>{base::FilePath(L"a.dll")});
}

// Three versions are on disk: 3.0 is being installed, 2.0 is the existing one and 1.0 is left
// over. Only 1.0 may go.
TEST_F(PackageContentStepsTest, RemoveOldFilesRemovesOldVersionsOnly) {
  context_->settings.operation = InstallOperation::kUpgrade;
  InstallationStatus existing(kStatusSourcePrimary);
  existing.subfolder = base::FilePath(L"2.0");
  context_->existing_status = existing;

  Touch(InInstall(L"1.0\\old.dll"));
  Touch(InInstall(L"1.0\\sub\\old.pak"));
  Touch(InInstall(L"2.0\\current.dll"));
  Touch(InInstall(L"3.0\\new.dll"));
  // The bait for the bad entries below: seen from Tarna\1.0, "..\..\outside.txt" is exactly this
  // file.
  Touch(temp_.GetPath().Append(L"outside.txt"));
  // Two real files, then a path that climbs out, an absolute path, a stream name and an empty
  // entry. The last four must be skipped without keeping the status from being removed.
  const base::FilePath old_one =
      WriteOldStatus(L"installation_status.json.100", L"1.0",
                     {base::FilePath(L"old.dll"), base::FilePath(L"sub\\old.pak"),
                      base::FilePath(L"..\\..\\outside.txt"), base::FilePath(L"C:\\outside.txt"),
                      base::FilePath(L"old.dll:stream"), base::FilePath(L"")});
  // A copy of the existing version's status, whose files an upgrade must not touch.
  const base::FilePath existing_copy =
      WriteOldStatus(L"installation_status.json.200", L"2.0", {base::FilePath(L"current.dll")});
  // The same version as the one being installed: deleting by this status would remove files just
  // put in place.
  const base::FilePath same_version =
      WriteOldStatus(L"installation_status.json.300", L"3.0", {base::FilePath(L"new.dll")});
  // The subfolder ".." would make the temporary folder the version folder, and outside.txt a file
  // of it.
  const base::FilePath hostile_folder =
      WriteOldStatus(L"installation_status.json.400", L"..", {base::FilePath(L"outside.txt")});
  // Its name contains neither ".json." nor ".xml.", so it is not taken for a status.
  const base::FilePath unrelated = context_->install_folder.Append(L"old_status\\notes.txt");
  Touch(unrelated);

  RemoveOldFilesStep step(context_.get());
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);

  EXPECT_FALSE(base::PathExists(InInstall(L"1.0\\old.dll")));
  // The step never deletes a version folder by itself; 1.0 and its subfolder disappear through the
  // delete operations once they are empty.
  EXPECT_FALSE(base::PathExists(InInstall(L"1.0")));
  EXPECT_FALSE(base::PathExists(old_one));
  EXPECT_TRUE(base::PathExists(temp_.GetPath().Append(L"outside.txt")));
  EXPECT_TRUE(base::PathExists(InInstall(L"2.0\\current.dll")));
  EXPECT_TRUE(base::PathExists(existing_copy));
  EXPECT_TRUE(base::PathExists(InInstall(L"3.0\\new.dll")));
  EXPECT_TRUE(base::PathExists(same_version));
  // A status whose folder is refused stays in place, as nothing was removed for it.
  EXPECT_TRUE(base::PathExists(hostile_folder));
  EXPECT_TRUE(base::PathExists(unrelated));
}

// One locked file keeps an old version whole during an upgrade; an
// uninstallation removes the rest.
TEST_F(PackageContentStepsTest, LockedOldFile) {
  // No existing status is set, so in both rounds 3.0 alone is protected and 1.0 may be removed.
  for (InstallOperation operation : {InstallOperation::kUpgrade, InstallOperation::kUninstall}) {
    context_->settings.operation = operation;
    // The locked file is the second of three, so one deletion comes before the failure and one
    // would come after it. a.dll shows whether the rollback happened, c.dll whether the loop went
    // on.
    Touch(InInstall(L"1.0\\a.dll"));
    Touch(InInstall(L"1.0\\b.exe"));
    Touch(InInstall(L"1.0\\c.dll"));
    const base::FilePath status_file = WriteOldStatus(
        L"installation_status.json.1", L"1.0",
        {base::FilePath(L"a.dll"), base::FilePath(L"b.exe"), base::FilePath(L"c.dll")});
    {
      // The lock lasts only for this block, so it is gone before the checks and the cleanup below.
      base::win::ScopedHandle locked(::CreateFileW(InInstall(L"1.0\\b.exe").value().c_str(),
                                                   GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                                   nullptr));
      ASSERT_TRUE(locked.is_valid());
      RemoveOldFilesStep step(context_.get());
      // The step succeeds in both rounds, locked file or not.
      EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
    }
    const bool upgrade = operation == InstallOperation::kUpgrade;
    // After the upgrade all three files and the status are there. After the uninstallation only
    // b.exe is left, and the status is gone in spite of it.
    EXPECT_EQ(base::PathExists(InInstall(L"1.0\\a.dll")), upgrade);
    EXPECT_EQ(base::PathExists(InInstall(L"1.0\\c.dll")), upgrade);
    EXPECT_TRUE(base::PathExists(InInstall(L"1.0\\b.exe")));
    EXPECT_EQ(base::PathExists(status_file), upgrade);
    // Clears the leftovers so that each round starts from the same state.
    base::DeletePathRecursively(InInstall(L"1.0"));
    base::DeletePathRecursively(InInstall(kOldStatusFolderName));
  }
}

TEST_F(PackageContentStepsTest, RemoveOldRootFilesSkipsEntriesOutsideTheFolder) {
  InstallationStatus existing(kStatusSourcePrimary);
  existing.root_files = {base::FilePath(L"tarna.exe"), base::FilePath(L"..\\outside.txt"),
                         base::FilePath(L"\\\\?\\C:\\x")};
  context_->existing_status = existing;
  Touch(InInstall(L"tarna.exe"));
  Touch(temp_.GetPath().Append(L"outside.txt"));
  RemoveOldRootFilesStep step(context_.get());
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  // The step leaves its deletion in the context's transaction, so the test commits it, as a
  // successful run would, before looking at the disk.
  context_->transaction.Commit();
  EXPECT_FALSE(base::PathExists(InInstall(L"tarna.exe")));
  EXPECT_TRUE(base::PathExists(temp_.GetPath().Append(L"outside.txt")));
}

TEST_F(PackageContentStepsTest, MoveFileFailureIsRetriedWithTheInstallFolder) {
  Touch(context_->version_folder.Append(L"tarna.exe"));
  MoveFileStep step(context_.get(), base::FilePath(L"tarna.exe"));
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_TRUE(base::PathExists(InInstall(L"tarna.exe")));
  EXPECT_EQ(context_->new_status.root_files,
            std::vector<base::FilePath>{base::FilePath(L"tarna.exe")});
  // The first run took the file out of the version folder, so a second one has no source to move
  // and must fail.
  const StepResult again = Run(&step);
  // Asks for a retry and, after the last one, fails the run: unlike the optional overrides, a root
  // file cannot be skipped.
  EXPECT_EQ(again.status, StepResult::kStepRetryThenFail);
  EXPECT_EQ(again.error.code, kResultFileCopyFailed);
  // The file the move failed on, not merely the folder.
  EXPECT_EQ(again.error.path, InInstall(L"tarna.exe").value());
}

}  // namespace
}  // namespace installer
