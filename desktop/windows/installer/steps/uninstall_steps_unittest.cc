/*
 * Runs the uninstallation steps on real files in a temporary folder, with a fake context and fake
 * folder details in place of a real installation. A test lays out files and a status record, runs
 * a step, and then commits or rolls back the context's transaction itself, since Run() does
 * neither. Looking at the disk before and after that call shows which effects wait for the commit
 * and which a rollback undoes. The one transaction serves several steps in some tests, so each
 * round has to be committed or rolled back before the next starts.
 */
#include "desktop/windows/installer/steps/uninstall_steps.h"

#include <windows.h>

#include <memory>
#include <string>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/fake_firewall.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/steps/fake_folder_details.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Held open the way a running program holds its module: it can be renamed
// but not written.
base::win::ScopedFileHandle HoldOpen(const base::FilePath& path) {
  // Leaving out FILE_SHARE_WRITE is what marks the file as in use; FILE_SHARE_DELETE still allows
  // the rename. A failed open gives an invalid handle, which the caller has to check.
  return base::win::ScopedFileHandle(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The context points at details_, and temp_ is declared first so that it is destroyed last, after
// the transaction in context_ that works on its files.
class UninstallStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    folder_ = temp_.GetPath().Append(L"Tarna");
    ASSERT_TRUE(base::CreateDirectory(folder_.Append(L"1.0\\sub")));
    details_.path = folder_;
    // Without a status record the cleanup step would skip both the version files and the root
    // files, and the firewall rules would be left alone.
    details_.status.emplace(kStatusSourcePrimary);
    details_.status->subfolder = base::FilePath(L"1.0");
    context_.folder_details = &details_;
    context_.install_folder = folder_;
    // Nothing here may reach the machine's tasks or start the batch file.
    context_.settings.copy_only = true;
    // WriteAndStartBatch() then passes start as false: the batch file is written, so tests can
    // read it, but a commit does not launch it.
    context_.temporary_folder_permission = true;
  }

  // The parent folder must exist already; SetUp() provides 1.0 and 1.0\sub. An existing file is
  // overwritten, and its content, x, is what the rollback test recognizes later.
  base::FilePath Make(const wchar_t* relative) {
    const base::FilePath path = folder_.Append(relative);
    EXPECT_TRUE(base::WriteFile(path, "x"));
    return path;
  }

  // Starts from a failed result, so a step that returns without setting one is not taken for a
  // success.
  StepResult Run(InstallerStep* step) {
    StepResult result(StepResult::kStepFailed);
    step->Run(&result, 0);
    return result;
  }

  std::string Batch() {
    std::string text;
    EXPECT_TRUE(base::ReadFileToString(folder_.Append(kUninstallBatchFileName), &text));
    return text;
  }

  base::ScopedTempDir temp_;
  base::FilePath folder_;
  FakeFolderDetails details_;
  FakeStepContext context_;
};

// A legacy status file left alone would make the folder an installation
// still.
TEST_F(UninstallStepsTest, FinalizeRemovesBothStatusFiles) {
  const base::FilePath json = Make(kInstallationStatusFileName);
  const base::FilePath xml = Make(kLegacyInstallationStatusFileName);
  UninstallFinalizeStep step(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&step).status);
  context_.transaction.Commit();
  EXPECT_FALSE(base::PathExists(json));
  EXPECT_FALSE(base::PathExists(xml));
}

// The test runs as an administrator, as uninstallations do.
TEST_F(UninstallStepsTest, FinalizeRemovesTheBrowsersFirewallRulesUnlessACopy) {
  // Declared ahead of the fake firewall, so COM is still initialized while the fake is being
  // destroyed.
  base::win::ScopedCOMInitializer com;
  ASSERT_TRUE(com.Succeeded());
  test::FakeFirewall firewall;
  ASSERT_TRUE(firewall.Registered());
  // Unattended, as no survey may open here.
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  // The command line belongs to the whole process: a switch that was there before the test must
  // survive it, and one added here must not reach later tests.
  const bool was_silent = command_line->HasSwitch(switches::kSilent);
  command_line->AppendSwitch(switches::kSilent);
  // Must equal the path the step builds from the status subfolder and the browser's executable
  // name, since the rules are looked up by program path.
  const std::wstring browser = folder_.Append(L"1.0\\tarna.exe").value();
  for (bool copy_only : {true, false}) {
    SCOPED_TRACE(copy_only);
    firewall.rules->items.clear();
    firewall.AddRule(L"Tarna TCP", browser);
    firewall.AddRule(L"Other", L"C:\\Other\\browser.exe");
    // Needed in each round, as the commit of the round before removed the status file.
    Make(kInstallationStatusFileName);
    context_.settings.copy_only = copy_only;
    UninstallFinalizeStep step(&context_);
    EXPECT_EQ(StepResult::kStepSucceeded, Run(&step).status);
    // Taken away with the run's commit, not before.
    EXPECT_FALSE(firewall.RulesOf(browser).empty());
    context_.transaction.Commit();
    // With copy_only true the step returns before it reaches the firewall, so the rule is expected
    // to stay (empty is false); with false the commit removes it (empty is true).
    EXPECT_EQ(firewall.RulesOf(browser).empty(), !copy_only);
    EXPECT_EQ(firewall.RulesOf(L"C:\\Other\\browser.exe"), std::vector<std::wstring>{L"Other"});
  }
  if (!was_silent) command_line->RemoveSwitch(switches::kSilent);
}

TEST_F(UninstallStepsTest, FinalizeFailsWhenAStatusFileStays) {
  // The first round holds the current status file, so the step fails at once. In the second that
  // file is removed first and the legacy one then fails, which must still fail the whole step.
  for (const wchar_t* name : {kInstallationStatusFileName, kLegacyInstallationStatusFileName}) {
    Make(kInstallationStatusFileName);
    const base::FilePath held = Make(name);
    // Not even shared for deletion: it cannot be moved aside.
    base::win::ScopedFileHandle handle(
        ::CreateFileW(held.value().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle.is_valid());
    UninstallFinalizeStep step(&context_);
    const StepResult result = Run(&step);
    EXPECT_EQ(StepResult::kStepFailed, result.status);
    // The record names the file that stayed, and why.
    EXPECT_EQ(kResultUninstallFailed, result.error.code);
    EXPECT_EQ(held.value(), result.error.path);
    // The operation's own reason comes first and the step's text is appended on a new line, so the
    // cause is not lost.
    EXPECT_TRUE(result.error.message.starts_with("Cannot move the file to .old: "))
        << result.error.message;
    EXPECT_TRUE(result.error.message.ends_with("\nFailed to remove installation status file"))
        << result.error.message;
    // Puts back what the round removed before its failure and leaves the transaction clear for the
    // next round.
    context_.transaction.RollbackAll();
  }
}

TEST_F(UninstallStepsTest, CleanupRemovesFilesAndLeavesWhatIsInUseToTheBatch) {
  const base::FilePath in_use = Make(L"1.0\\sub\\in use.dll");
  const base::FilePath removed = Make(L"1.0\\removed.dll");
  const base::FilePath root_file = Make(L"root.txt");
  const base::FilePath outside = temp_.GetPath().Append(L"outside.txt");
  ASSERT_TRUE(base::WriteFile(outside, "not ours"));
  // Version files are resolved from 1.0, so two steps up lead to outside.txt beside the
  // installation; root files are resolved from the installation folder, where one step up does.
  // Both entries must be ignored.
  details_.status->files = {base::FilePath(L"sub\\in use.dll"), base::FilePath(L"removed.dll"),
                            base::FilePath(L"..\\..\\outside.txt")};
  details_.status->root_files = {base::FilePath(L"root.txt"), base::FilePath(L"..\\outside.txt")};
  const base::win::ScopedFileHandle handle = HoldOpen(in_use);
  ASSERT_TRUE(handle.is_valid());

  UninstallCleanupStep step(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&step).status);
  context_.transaction.Commit();
  EXPECT_TRUE(base::PathExists(in_use));
  EXPECT_FALSE(base::PathExists(removed));
  EXPECT_FALSE(base::PathExists(root_file));
  EXPECT_TRUE(base::PathExists(outside));

  const std::string batch = Batch();
  const std::string sub = folder_.Append(L"1.0\\sub").AsUTF8Unsafe();
  // The line breaks in the pattern make it match a whole line, and the quotes matter because the
  // file name contains a space.
  EXPECT_NE(std::string::npos, batch.find("\ndel \"" + in_use.AsUTF8Unsafe() + "\"\n"));
  const size_t inner = batch.find("\nrmdir \"" + sub + "\"\n");
  const size_t outer = batch.find("\nrmdir \"" + folder_.Append(L"1.0").AsUTF8Unsafe() + "\"\n");
  ASSERT_NE(std::string::npos, inner);
  // A plain rmdir removes only an empty folder, so 1.0\sub has to go before 1.0.
  EXPECT_LT(inner, outer);
  // A rejected entry must not be handed to the batch either, which would delete it later.
  EXPECT_EQ(std::string::npos, batch.find("outside"));
}

// A rolled-back uninstallation leaves no batch that would later delete the
// installation's files in use; a batch that was there before is kept.
TEST_F(UninstallStepsTest, CleanupBatchGoesWithARollback) {
  UninstallCleanupStep step(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&step).status);
  EXPECT_NE(std::string::npos, Batch().find("del %0"));
  context_.transaction.RollbackAll();
  EXPECT_FALSE(base::PathExists(folder_.Append(kUninstallBatchFileName)));

  // The operation first deletes an existing batch through a nested operation, so a rollback has to
  // bring the old content back as well as drop the new.
  Make(kUninstallBatchFileName);
  UninstallCleanupStep again(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&again).status);
  EXPECT_NE("x", Batch());
  context_.transaction.RollbackAll();
  EXPECT_EQ("x", Batch());
}

// Which folders are never removed is the profile-removal guard's matter.
TEST_F(UninstallStepsTest, CleanupRemovesTheProfileWhenAskedOnceCommitted) {
  const base::FilePath profile = temp_.GetPath().Append(L"Profiles");
  ASSERT_TRUE(base::CreateDirectory(profile.Append(L"Default")));
  ASSERT_TRUE(base::WriteFile(profile.Append(L"Local State"), "{}"));
  std::string escaped;
  for (wchar_t c : profile.value()) {
    escaped += static_cast<char>(c);
    // JSON needs each backslash doubled: C:\Temp is written as C:\\Temp.
    if (c == L'\\') escaped += '\\';
  }
  const base::FilePath prefs = folder_.Append(kInstallerPrefsFileName);
  const std::string prefs_text = "{\"profile_path\": \"" + escaped + "\"}";
  ASSERT_TRUE(base::WriteFile(prefs, prefs_text));
  UninstallCleanupStep keeping(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&keeping).status);
  EXPECT_TRUE(base::PathExists(profile));

  // Each cleanup takes the installer's preferences with it.
  context_.transaction.Commit();
  EXPECT_FALSE(base::PathExists(prefs));
  // The commit took the preferences away, and without them the next steps could not find the
  // profile.
  ASSERT_TRUE(base::WriteFile(prefs, prefs_text));
  // The profile goes with a committed run only: one rolled back keeps it.
  context_.settings.delete_profile = true;
  UninstallCleanupStep rolled_back(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&rolled_back).status);
  context_.transaction.RollbackAll();
  EXPECT_TRUE(base::PathExists(profile.Append(L"Default")));
  // The rollback restores the preferences too, and the last step below relies on that to find the
  // profile.
  EXPECT_TRUE(base::PathExists(prefs));

  UninstallCleanupStep removing(&context_);
  EXPECT_EQ(StepResult::kStepSucceeded, Run(&removing).status);
  // Run() only looks the profile up and queues its removal; the folder goes with the commit.
  EXPECT_TRUE(base::PathExists(profile));
  context_.transaction.Commit();
  EXPECT_FALSE(base::PathExists(profile));
}

}  // namespace
}  // namespace installer
