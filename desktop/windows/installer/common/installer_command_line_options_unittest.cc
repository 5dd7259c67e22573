#include "desktop/windows/installer/common/installer_command_line_options.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "desktop/windows/installer/common/tracking_blob.h"

namespace installer {
namespace {

class InstallerCommandLineOptionsTest : public testing::Test {
 protected:
  std::unique_ptr<InstallerCommandLineOptions> MakeOptions(std::wstring_view switches) {
    return MakeOptions(base::CommandLine::FromString(L"setup.exe " + std::wstring(switches)));
  }

  std::unique_ptr<InstallerCommandLineOptions> MakeOptions(base::CommandLine command_line) {
    // The options keep reading the command line they were made from.
    command_lines_.push_back(std::move(command_line));
    return std::make_unique<InstallerCommandLineOptions>(std::make_unique<TrackingBlob>(),
                                                         &command_lines_.back());
  }

  // The switches a child of |options| gets.
  static base::CommandLine ChildOf(const InstallerCommandLineOptions& options) {
    base::CommandLine child(base::FilePath(L"setup.exe"));
    options.AppendSwitches(&child);
    return child;
  }

  std::deque<base::CommandLine> command_lines_;
};

TEST_F(InstallerCommandLineOptionsTest, TrackingSwitchesGoToTheStore) {
  auto options = MakeOptions(
      L"--otd=utm.source:mail,bad,,utm.campaign:spring:sale,:nokey --medium=banner --niuid=42");
  TrackingBlob* tracking = options->GetTrackingDataStore();
  std::string value;
  ASSERT_TRUE(tracking->GetString("utm.source", &value));
  EXPECT_EQ("mail", value);
  ASSERT_TRUE(tracking->GetString("utm.campaign", &value));
  EXPECT_EQ("spring:sale", value);
  ASSERT_TRUE(tracking->GetString("utm.medium", &value));
  EXPECT_EQ("banner", value);
  ASSERT_TRUE(tracking->GetString("uuid", &value));
  EXPECT_EQ("42", value);
  EXPECT_FALSE(tracking->GetString("bad", &value));
  ASSERT_TRUE(tracking->GetString("", &value));
  EXPECT_EQ("nokey", value);

  // The child gets all of it as one blob.
  TrackingBlob received;
  ASSERT_TRUE(received.Parse(ChildOf(*options).GetSwitchValueASCII("server-tracking-blob")));
  ASSERT_TRUE(received.GetString("utm.campaign", &value));
  EXPECT_EQ("spring:sale", value);
}

TEST_F(InstallerCommandLineOptionsTest, FrontEndStartsASessionAndForwardsItsPackage) {
  auto options = MakeOptions(L"--package-dir=C:\\pkg --silent --autoupdate --medium=");
  auto other = MakeOptions(L"");
  EXPECT_EQ(36u, options->GetSessionGuid().size());
  EXPECT_NE(options->GetSessionGuid(), other->GetSessionGuid());
  EXPECT_FALSE(options->IsInsidePackage());
  EXPECT_TRUE(options->IsSilent());
  EXPECT_TRUE(options->IsAutoupdate());
  EXPECT_FALSE(options->IsUninstall());

  const base::CommandLine child = ChildOf(*options);
  EXPECT_EQ(L"C:\\pkg", child.GetSwitchValueNative("package-dir"));
  EXPECT_EQ(options->GetSessionGuid(), child.GetSwitchValueASCII("session-guid"));
  EXPECT_TRUE(child.HasSwitch("silent"));
  EXPECT_TRUE(child.HasSwitch("autoupdate"));
  // Nothing to track, nothing sent.
  EXPECT_FALSE(child.HasSwitch("server-tracking-blob"));
  EXPECT_FALSE(child.HasSwitch("inside-package"));
  EXPECT_FALSE(child.HasSwitch("fix-downloadable-resources"));

  // The backend started with these switches continues the same session.
  base::CommandLine backend_command_line = child;
  backend_command_line.AppendSwitch("backend");
  auto backend = MakeOptions(std::move(backend_command_line));
  EXPECT_EQ(options->GetSessionGuid(), backend->GetSessionGuid());
  EXPECT_EQ(base::FilePath(L"C:\\pkg"), backend->GetPackageDir());
  EXPECT_TRUE(backend->ForwardsPackageDir());
}

TEST_F(InstallerCommandLineOptionsTest, BackendForwardsOnlyAPackageItWasGiven) {
  base::FilePath exe_dir;
  ASSERT_TRUE(base::PathService::Get(base::DIR_EXE, &exe_dir));
  auto backend = MakeOptions(
      L"--backend --inside-package --session-guid=abc "
      L"--fix-downloadable-resources");
  EXPECT_EQ(exe_dir, backend->GetPackageDir());
  EXPECT_TRUE(backend->IsInsidePackage());
  EXPECT_FALSE(backend->ForwardsPackageDir());
  base::CommandLine child = ChildOf(*backend);
  EXPECT_FALSE(child.HasSwitch("package-dir"));
  EXPECT_TRUE(child.HasSwitch("inside-package"));
  EXPECT_EQ("abc", child.GetSwitchValueASCII("session-guid"));
  EXPECT_TRUE(child.HasSwitch("fix-downloadable-resources"));

  auto waiting = MakeOptions(L"--backend --wait-for-package=C:\\wait");
  EXPECT_EQ(base::FilePath(L"C:\\wait"), waiting->GetPackageDir());
  EXPECT_EQ("", waiting->GetSessionGuid());
  child = ChildOf(*waiting);
  EXPECT_FALSE(child.HasSwitch("package-dir"));
  EXPECT_FALSE(child.HasSwitch("package-dir-prefix"));
  EXPECT_FALSE(child.HasSwitch("session-guid"));
}

TEST_F(InstallerCommandLineOptionsTest, PrefixFindsTheFirstReadyFolder) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath root = temp.GetPath();
  ASSERT_TRUE(base::CreateDirectory(root.Append(L"pkg_1")));
  ASSERT_TRUE(base::WriteFile(root.Append(L"pkg_0"), ""));
  ASSERT_TRUE(base::CreateDirectory(root.Append(L"other\\ready")));

  auto options = MakeOptions(L"--backend --package-dir-prefix=" + root.Append(L"pkg_").value());
  EXPECT_EQ(root.Append(L"pkg_"), options->GetPackageDirPrefix());
  // Not there yet: the child waits for the same prefix.
  EXPECT_EQ(base::FilePath(), options->GetPackageDir());
  EXPECT_EQ(root.Append(L"pkg_").value(),
            ChildOf(*options).GetSwitchValueNative("package-dir-prefix"));

  ASSERT_TRUE(base::CreateDirectory(root.Append(L"pkg_2")));
  ASSERT_TRUE(base::WriteFile(root.Append(L"pkg_2\\ready"), ""));
  ASSERT_TRUE(base::CreateDirectory(root.Append(L"pkg_3\\ready")));
  EXPECT_EQ(root.Append(L"pkg_2"), options->GetPackageDir());
  // Found once, the folder stays, and the child is told the folder itself.
  ASSERT_TRUE(base::DeletePathRecursively(root.Append(L"pkg_2")));
  EXPECT_EQ(root.Append(L"pkg_2"), options->GetPackageDir());
  const base::CommandLine child = ChildOf(*options);
  EXPECT_EQ(root.Append(L"pkg_2").value(), child.GetSwitchValueNative("package-dir"));
  EXPECT_FALSE(child.HasSwitch("package-dir-prefix"));
}

TEST_F(InstallerCommandLineOptionsTest, ControllersSetThePackageFolder) {
  auto options = MakeOptions(L"");
  EXPECT_EQ(base::FilePath(), options->GetPackageDir());
  options->SetPackageDirPrefix(base::FilePath(L"C:\\nowhere\\pkg_"));
  EXPECT_EQ(L"C:\\nowhere\\pkg_", ChildOf(*options).GetSwitchValueNative("package-dir-prefix"));
  options->SetPackageDir(base::FilePath(L"C:\\pkg"));
  EXPECT_EQ(base::FilePath(L"C:\\pkg"), options->GetStoredPackageDir());
  EXPECT_EQ(L"C:\\pkg", ChildOf(*options).GetSwitchValueNative("package-dir"));
}

}  // namespace
}  // namespace installer
