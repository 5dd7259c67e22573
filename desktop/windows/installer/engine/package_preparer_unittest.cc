/*
 * Runs PackagePreparer on real folders below a temporary one, with a real unpacker and the
 * transaction of a fake step context; only the version lookup and the progress receiver are
 * replaced. A test fills the package folder, makes a preparer and calls Prepare or
 * CreateInstallSubfolder. It then looks at the switch on the command line, the thread's error
 * record, the reported steps and the files, often once more after rolling the transaction back.
 * Tests that set the subfolder switch themselves skip the creation of the version folder and so
 * have to set the context's version folder too.
 */
#include "desktop/windows/installer/engine/package_preparer.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/version.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "desktop/windows/installer/utils/file_version_utils.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Answers with a fixed version, or fails as a file without a version
// resource does.
class FakeFileVersionUtils : public FileVersionUtils {
 public:
  // An empty version selects the failing answer.
  explicit FakeFileVersionUtils(std::string version) : version_(std::move(version)) {}
  bool GetVersionFromFile(const base::FilePath&, base::Version* version, base::Version*,
                          std::string*) override {
    // Leaves a failure in the error record besides returning false. The preparer has to clear it
    // before it falls back to the version file, or a good run would end with an error on record.
    if (version_.empty()) return SetInstallerError(kResultFailed, "No file version in the package");
    *version = base::Version(version_);
    return true;
  }
  // The preparer asks only GetVersionFromFile; this one is here because the interface needs it.
  bool GetVersionFromExe(const base::FilePath&, base::Version*, base::Version*,
                         std::string*) override {
    return false;
  }

 private:
  std::string version_;
};

// Keeps the reports in the order they arrive, so a test can check both their number and their
// values.
class RecordingDelegate : public PackagePreparerDelegate {
 public:
  void OnTotalSteps(int count) override { totals.push_back(count); }
  void OnStepFinished(std::string_view name, int steps_done) override {
    // The name is a string_view, so this compares the text and not the pointers.
    EXPECT_EQ(kDirectUnpackingStepName, name);
    finished.push_back(steps_done);
  }
  std::vector<int> totals;
  std::vector<int> finished;
};

class PackagePreparerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    // The preparer reports failures through this thread's record, so it is created before a test
    // runs and destroyed in TearDown.
    InstallerError::CreateForCurrentThread();
    context_.package_folder = temp_.GetPath().Append(L"package");
    context_.install_folder = temp_.GetPath().Append(L"Tarna folder");
    context_.settings.operation = InstallOperation::kInstall;
    // Both folders exist from the start; the version folder does not, and context_.version_folder
    // is left to the tests that need it.
    ASSERT_TRUE(base::CreateDirectory(context_.package_folder));
    ASSERT_TRUE(base::CreateDirectory(context_.install_folder));
  }
  void TearDown() override { InstallerError::DestroyForCurrentThread(); }

  // The preparer keeps plain pointers to the fixture's context and delegate, which outlive it as
  // members. Each call gives a new preparer on the same transaction.
  std::unique_ptr<PackagePreparer> MakePreparer(std::string file_version) {
    return std::make_unique<PackagePreparer>(
        std::make_unique<FakeFileVersionUtils>(std::move(file_version)),
        std::make_unique<LzmaUtil>(), &context_, &delegate_);
  }

  void WritePackageFile(const wchar_t* name, std::string_view content) {
    const base::FilePath path = context_.package_folder.Append(name);
    // A name may contain a subfolder, such as res\a b.pak, which has to exist before the file is
    // written.
    ASSERT_TRUE(base::CreateDirectory(path.DirName()));
    ASSERT_TRUE(base::WriteFile(path, content));
  }

  // Declared first and so destroyed last, after the context with its transaction.
  base::ScopedTempDir temp_;
  FakeStepContext context_;
  RecordingDelegate delegate_;
  base::CommandLine command_line_{base::FilePath(L"setup.exe")};
};

TEST_F(PackagePreparerTest, VersionFolderNameIsTheFirstOneFree) {
  // With the plain name taken, the search tries the suffix _0, finds it taken as well and stops at
  // _1.
  ASSERT_TRUE(base::CreateDirectory(context_.install_folder.Append(L"5.1.2.3")));
  ASSERT_TRUE(base::CreateDirectory(context_.install_folder.Append(L"5.1.2.3_0")));
  auto preparer = MakePreparer("5.1.2.3");

  ASSERT_TRUE(preparer->CreateInstallSubfolder(&command_line_));
  EXPECT_EQ(L"5.1.2.3_1", command_line_.GetSwitchValueNative(switches::kInstallSubfolder));
  EXPECT_TRUE(base::DirectoryExists(context_.install_folder.Append(L"5.1.2.3_1")));

  // The folder belongs to the run: a rollback takes it away again.
  context_.transaction.RollbackAll();
  EXPECT_FALSE(base::PathExists(context_.install_folder.Append(L"5.1.2.3_1")));
  // The rollback removes what the run created and leaves a folder that was there before.
  EXPECT_TRUE(base::DirectoryExists(context_.install_folder.Append(L"5.1.2.3_0")));
}

TEST_F(PackagePreparerTest, VersionComesFromTheVersionFileOrThisInstaller) {
  struct Case {
    const char* version_file;  // null: no file
    const wchar_t* expected;   // null: this installer's own version
  };
  const Case kCases[] = {{"7.0.1.2", L"7.0.1.2"}, {nullptr, nullptr}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.version_file ? test.version_file : "no file");
    // Removes what an earlier case wrote; that there may be no such file does not matter.
    base::DeleteFile(context_.package_folder.Append(L"package_version"));
    if (test.version_file) WritePackageFile(L"package_version", test.version_file);
    // A new command line for each case: once the switch is recorded, CreateInstallSubfolder
    // returns without doing anything.
    base::CommandLine command_line(base::FilePath(L"setup.exe"));
    // The empty version makes the lookup in the package fail, which leads on to the version file
    // and then to the installer's own version.
    ASSERT_TRUE(MakePreparer("")->CreateInstallSubfolder(&command_line));
    const std::wstring expected =
        test.expected ? test.expected
                      : base::FilePath::FromUTF8Unsafe(branding::GetFullVersion()).value();
    EXPECT_EQ(expected, command_line.GetSwitchValueNative(switches::kInstallSubfolder));
    context_.transaction.RollbackAll();
  }
}

TEST_F(PackagePreparerTest, InvalidVersionFileFailsWithItsText) {
  WritePackageFile(L"package_version", "7.x");
  ASSERT_FALSE(MakePreparer("")->Prepare(&command_line_));
  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultCannotCreateFolder, error.code);
  // The text starts with the version file's error, so nothing is left of the failed lookup before
  // it. Prepare adds its own line below.
  EXPECT_EQ(
      "Invalid package version found in package folder 7.x\nCannot create subfolder for package.",
      error.message);
  // The switch is recorded only after the folder was created, so a failed run does not name a
  // folder that is not there.
  EXPECT_FALSE(command_line_.HasSwitch(switches::kInstallSubfolder));
}

// The user is told which folder could not be created: the path fills the
// message of code 6.
TEST_F(PackagePreparerTest, UncreatableVersionFolderIsNamed) {
  // A plain file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  const base::FilePath file = temp_.GetPath().Append(L"a file");
  ASSERT_TRUE(base::WriteFile(file, "x"));
  context_.install_folder = file.Append(L"Tarna folder");
  ASSERT_FALSE(MakePreparer("5.1.2.3")->Prepare(&command_line_));
  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultCannotCreateFolder, error.code);
  // The folder operation's reason first (the Windows error differs between
  // systems), then each caller's line.
  EXPECT_TRUE(error.message.starts_with("Cannot create directory: ")) << error.message;
  EXPECT_TRUE(error.message.ends_with(
      "\nCannot create the installation subfolder.\nCannot create subfolder for package."))
      << error.message;
  // Nothing exists below a plain file, so the first name counts as free and the path carries no
  // suffix.
  EXPECT_EQ(context_.install_folder.Append(L"5.1.2.3").value(), error.path);
}

TEST_F(PackagePreparerTest, RunsWithoutPackageCreateNoFolder) {
  struct Case {
    InstallOperation operation;
    bool has_switch;
  };
  // The first two operations install no package; the third does, but its folder was already
  // chosen.
  for (const Case& test : {Case{InstallOperation::kUninstall, false},
                           Case{InstallOperation::kFixDownloadableResources, false},
                           Case{InstallOperation::kInstall, true}}) {
    context_.settings.operation = test.operation;
    base::CommandLine command_line(base::FilePath(L"setup.exe"));
    if (test.has_switch) command_line.AppendSwitchNative(switches::kInstallSubfolder, L"given");
    EXPECT_TRUE(MakePreparer("5.0")->CreateInstallSubfolder(&command_line));
    // A switch that is absent reads as an empty string, so this also shows that none was added.
    EXPECT_EQ(test.has_switch ? L"given" : L"",
              command_line.GetSwitchValueNative(switches::kInstallSubfolder));
    EXPECT_TRUE(context_.transaction.empty());
  }
}

TEST_F(PackagePreparerTest, UnpacksTheArchiveAndLetsGoOfIt) {
  ASSERT_TRUE(base::CopyFile(test::TestArchive(L"plain.7z"),
                             context_.package_folder.Append(L"tarna_package")));
  // Kept in a variable up to the end of the test. The destructor drops the unpacker, which could
  // let go of the archive and hide that the operation had not closed it.
  auto preparer = MakePreparer("5.0");
  command_line_.AppendSwitchNative(switches::kInstallSubfolder, L"5.0");
  context_.version_folder = context_.install_folder.Append(L"5.0");

  ASSERT_TRUE(preparer->Prepare(&command_line_));
  EXPECT_EQ(test::ListTree(test::TestArchiveTree()), test::ListTree(context_.version_folder));
  // The total is announced once, and each counted step is then reported as finished.
  ASSERT_EQ(1u, delegate_.totals.size());
  EXPECT_EQ(static_cast<size_t>(delegate_.totals[0]), delegate_.finished.size());
  // The front end removes its package folder while this process goes on.
  EXPECT_TRUE(base::DeleteFile(context_.package_folder.Append(L"tarna_package")));
  // Removes only an empty folder, so it also shows that nothing else was left in the package
  // folder.
  EXPECT_TRUE(::RemoveDirectoryW(context_.package_folder.value().c_str()));
}

TEST_F(PackagePreparerTest, DamagedArchiveFailsAndLeavesNothing) {
  ASSERT_TRUE(base::CopyFile(test::TestArchive(L"truncated.7z"),
                             context_.package_folder.Append(L"tarna_package")));
  // Stays alive past the deletion below, so the package must be free after a failure too, not only
  // once the preparer is gone.
  auto preparer = MakePreparer("5.0");
  context_.version_folder = context_.install_folder.Append(L"5.0");
  command_line_.AppendSwitchNative(switches::kInstallSubfolder, L"5.0");

  ASSERT_FALSE(preparer->Prepare(&command_line_));
  EXPECT_EQ(kResultFailed, GetInstallerErrorCode());
  // The preparer does not clean up by itself; what a failed run created goes when its transaction
  // is rolled back.
  context_.transaction.RollbackAll();
  EXPECT_FALSE(base::PathExists(context_.version_folder));
  EXPECT_TRUE(base::DeleteFile(context_.package_folder.Append(L"tarna_package")));
}

TEST_F(PackagePreparerTest, UnpackedPackageCopiesItsListsAndOneHelper) {
  context_.settings.inside_package = true;
  context_.version_folder = context_.install_folder.Append(L"5.0");
  // The lists have Windows line ends, and one entry has both a subfolder and a space in its name.
  WritePackageFile(L"files_list", "tarna.exe\r\nres\\a b.pak\r\n");
  WritePackageFile(L"root_files_list", "root.txt\r\n");
  // Both helpers are in the package, so only the choice by processor decides which one is copied.
  for (const wchar_t* name : {L"tarna.exe", L"res\\a b.pak", L"root.txt", L"starter.exe",
                              L"setup_helper.exe", L"setup_helper_64.exe"})
    WritePackageFile(name, "x");
  command_line_.AppendSwitchNative(switches::kInstallSubfolder, L"5.0");

  ASSERT_TRUE(MakePreparer("5.0")->Prepare(&command_line_));
  // Two files from the first list, one from the root list, the two lists themselves, the starter
  // and one helper make 7.
  EXPECT_EQ(std::vector<int>{7}, delegate_.totals);
  // Each copy reports its index in the list, counted from 0, so the last of 7 is 6.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), delegate_.finished);
  const bool x86 =
      base::win::OSInfo::GetInstance().architecture() == base::win::OSInfo::X86_ARCHITECTURE;
  for (const wchar_t* name : {L"tarna.exe", L"res\\a b.pak", L"root.txt", L"starter.exe",
                              L"files_list", L"root_files_list"})
    EXPECT_TRUE(base::PathExists(context_.version_folder.Append(name))) << name;
  // On x86 the first helper is there and the second is not; on other processors it is the reverse.
  EXPECT_EQ(x86, base::PathExists(context_.version_folder.Append(L"setup_helper.exe")));
  EXPECT_NE(x86, base::PathExists(context_.version_folder.Append(L"setup_helper_64.exe")));
}

TEST_F(PackagePreparerTest, UnpackedPackageFailures) {
  context_.settings.inside_package = true;
  context_.version_folder = context_.install_folder.Append(L"5.0");
  command_line_.AppendSwitchNative(switches::kInstallSubfolder, L"5.0");
  // The second file is listed but not written, so the first copy succeeds before the run fails.
  WritePackageFile(L"files_list", "tarna.exe\r\nmissing.dll\r\n");
  WritePackageFile(L"tarna.exe", "x");

  // Without the root list nothing is copied.
  ASSERT_FALSE(MakePreparer("5.0")->Prepare(&command_line_));
  // Both lists are read before the first copy, so a missing list leaves nothing to roll back.
  EXPECT_TRUE(context_.transaction.empty());

  // An empty root list is enough: the file has to be there but need not name anything.
  WritePackageFile(L"root_files_list", "");
  ASSERT_FALSE(MakePreparer("5.0")->Prepare(&command_line_));
  InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultFileCopyFailed, error.code);
  // Position 0 means that the message starts with this line and that the failure of the run before
  // is gone from the record.
  EXPECT_EQ(0u, error.message.find("Cannot copy package file 'missing.dll'\n")) << error.message;
  // The user is told which file: the path fills the message of code 10.
  EXPECT_EQ(context_.package_folder.Append(L"missing.dll").value(), error.path);
  context_.transaction.RollbackAll();
  // The file copied before the failure is taken back as well.
  EXPECT_FALSE(base::PathExists(context_.version_folder.Append(L"tarna.exe")));

  // The folder is the user's: a resource pack is the full package's or is
  // not installed (a program must be signed, which an unsigned build does
  // not ask).
  WritePackageFile(L"files_list", "localization\\de.pak\r\n");
  WritePackageFile(L"localization\\de.pak", "not the pack");
  ASSERT_FALSE(MakePreparer("5.0")->Prepare(&command_line_));
  error = GetInstallerError();
  EXPECT_EQ(kResultFileCopyFailed, error.code);
  // Searched for anywhere in the message, as the reason for the refusal follows the line that
  // names the file.
  EXPECT_NE(std::string::npos, error.message.find("not the resource pack a full package ships"))
      << error.message;
  EXPECT_FALSE(base::PathExists(context_.version_folder.Append(L"localization\\de.pak")));
}

}  // namespace
}  // namespace installer
