#include "desktop/windows/installer/steps/component_steps.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/process.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/steps/fake_folder_details.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

struct Signatures {
  bool own_signed = false;
  bool installer_verified = false;
  // Runs while the installer's signature is being checked.
  std::function<void(const base::FilePath&)> during_check;
};

class FakeSignatureCheck : public ComponentSignatureCheck {
 public:
  explicit FakeSignatureCheck(Signatures signatures) : signatures_(std::move(signatures)) {}
  bool HasEmbeddedSignature(const base::FilePath&, bool* is_signed) override {
    *is_signed = signatures_.own_signed;
    return true;
  }
  bool VerifyFileSignature(const base::FilePath& file) override {
    if (signatures_.during_check) signatures_.during_check(file);
    return signatures_.installer_verified;
  }

 private:
  const Signatures signatures_;
};

// A program that ignores its arguments and exits 0 while a file named
// "running" lies beside it, 1 otherwise.
base::FilePath StandIn() {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return base::FilePath(exe).DirName().Append(L"test_data\\steps\\process_list_stand_in.exe");
}

class InstallComponentsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    // The package and the components' downloads lie side by side.
    context_.package_folder = temp_.GetPath().Append(L"package");
    downloads_ = temp_.GetPath().Append(L"companion");
    ASSERT_TRUE(base::CreateDirectory(context_.package_folder));
    ASSERT_TRUE(base::CreateDirectory(downloads_));
    details_.path = temp_.GetPath().Append(L"Tarna");
    context_.folder_details = &details_;
  }
  void TearDown() override {
    base::CommandLine::ForCurrentProcess()->RemoveSwitch(switches::kComponents);
  }

  void Installer(const wchar_t* name, bool succeeds) {
    ASSERT_TRUE(base::CopyFile(StandIn(), downloads_.Append(name)));
    if (succeeds) {
      ASSERT_TRUE(base::WriteFile(downloads_.Append(L"running"), ""));
    }
  }

  void Run(const std::string& components, Signatures signatures = {}) {
    base::CommandLine* own = base::CommandLine::ForCurrentProcess();
    own->RemoveSwitch(switches::kComponents);
    own->AppendSwitchASCII(switches::kComponents, components);
    InstallComponentsStep step(&context_,
                               std::make_unique<FakeSignatureCheck>(std::move(signatures)));
    StepResult result(StepResult::kStepFailed);
    step.Run(&result, 0);
    EXPECT_EQ(StepResult::kStepSucceeded, result.status);
  }

  std::vector<ComponentRecord> Recorded() const { return context_.new_status.components; }
  ComponentRecord Record(const char* name) const {
    return {name, details_.path.Append(base::FilePath::FromUTF8Unsafe(name))};
  }

  base::ScopedTempDir temp_;
  base::FilePath downloads_;
  FakeFolderDetails details_;
  FakeStepContext context_;
};

TEST_F(InstallComponentsTest, SuiteRunsUnderItsEarlierNameAndIsRecorded) {
  Installer(L"companion_setup.exe", true);
  Run(" suite : companion |");
  EXPECT_EQ(std::vector<ComponentRecord>{Record("suite")}, Recorded());
}

// Neither a failed installer nor one that never started installed anything.
TEST_F(InstallComponentsTest, OnlySuccessfulInstallersAreRecorded) {
  Installer(L"failing_setup.exe", false);
  ASSERT_TRUE(base::WriteFile(downloads_.Append(L"broken_setup.exe"), "not a program"));
  Run("failing:companion|broken:companion|missing:companion");
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(InstallComponentsTest, EntriesThatLeadElsewhereAreSkipped) {
  Installer(L"suite_setup.exe", true);
  ASSERT_TRUE(base::CopyFile(StandIn(), temp_.GetPath().Append(L"suite_setup.exe")));
  Run("suite:..|..\\suite:companion|suite:C:\\Windows|suite");
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(InstallComponentsTest, ASignedInstallerRunsOnlySignedComponents) {
  Installer(L"suite_setup.exe", true);
  Run("suite:companion", {.own_signed = true, .installer_verified = false});
  EXPECT_TRUE(Recorded().empty());
  Run("suite:companion", {.own_signed = true, .installer_verified = true});
  EXPECT_EQ(std::vector<ComponentRecord>{Record("suite")}, Recorded());
}

// Someone else tries to put their own program in the place of the installer
// between the check and the start, by moving it over the installer or by
// writing into it: both are refused, and what runs is what was checked.
// (The refusal comes from the installer's share mode, which holds against
// every process alike.)
TEST_F(InstallComponentsTest, TheCheckedInstallerCannotBeSwapped) {
  Installer(L"suite_setup.exe", true);
  const base::FilePath impostor = downloads_.Append(L"impostor.exe");
  ASSERT_TRUE(base::WriteFile(impostor, "not the checked program"));
  Signatures signatures{.own_signed = true, .installer_verified = true};
  signatures.during_check = [&](const base::FilePath& installer) {
    EXPECT_FALSE(::MoveFileExW(impostor.value().c_str(), installer.value().c_str(),
                               MOVEFILE_REPLACE_EXISTING));
    base::win::ScopedFileHandle writer(
        ::CreateFileW(installer.value().c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer.is_valid());
  };
  Run("suite:companion", std::move(signatures));
  EXPECT_TRUE(base::PathExists(impostor));
  EXPECT_EQ(std::vector<ComponentRecord>{Record("suite")}, Recorded());
  std::string installer;
  std::string stand_in;
  ASSERT_TRUE(base::ReadFileToString(downloads_.Append(L"suite_setup.exe"), &installer));
  ASSERT_TRUE(base::ReadFileToString(StandIn(), &stand_in));
  EXPECT_TRUE(installer == stand_in);
}

TEST_F(InstallComponentsTest, UpgradeKeepsTheRecordedComponentsOnce) {
  context_.settings.operation = InstallOperation::kUpgrade;
  details_.status.emplace(kStatusSourcePrimary);
  details_.status->components = {Record("suite"), Record("other")};
  Installer(L"suite_setup.exe", true);
  Run("suite:companion");
  EXPECT_EQ((std::vector<ComponentRecord>{Record("suite"), Record("other")}), Recorded());
}

}  // namespace
}  // namespace installer
