// A fixture for the tests of the installer's dialogs: real settings for a
// run started with chosen switches, on a UI message loop, with their first
// folder's details in. The dialogs make real windows, so the suites that
// derive from it run on a display.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_SETTINGS_ON_DISPLAY_TEST_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_SETTINGS_ON_DISPLAY_TEST_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/settings/settings_impl.h"
#include "desktop/windows/installer/utils/architecture.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "gtest/gtest.h"

namespace installer {

class SettingsOnDisplay : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }
  void TearDown() override {
    settings_.reset();
    l10n::SetLocalizationLanguage(L"en");
  }

  // The settings of a run started with |switches| in English, in a folder of
  // the temporary one unless the switches name another.
  void MakeSettings(std::vector<std::wstring> switches) {
    switches.insert(switches.begin(), L"setup.exe");
    switches.push_back(L"--language=en");
    if (!HasInstallFolder(switches))
      switches.push_back(L"--installfolder=" + temp_.GetPath().Append(L"Tarna").value());
    command_line_ = std::make_unique<base::CommandLine>(switches);
    options_ = std::make_unique<InstallerCommandLineOptions>(std::make_unique<TrackingBlob>(),
                                                             command_line_.get());
    settings_ = std::make_unique<SettingsImpl>(
        command_line_->GetSwitchValuePath("installfolder"), kArchitectureX86, true,
        GetFolderDetailsFetcherFactory(), *command_line_, options_.get());
    settings_->AddObserver(&waiter_);
    ASSERT_TRUE(WaitForPath()) << "no folder details";
  }

  // Runs the loop until the details of the settings' folder come in.
  bool WaitForPath() {
    base::RunLoop run_loop;
    waiter_.run_loop = &run_loop;
    const bool arrived = base::test::RunLoopWithTimeout(run_loop);
    waiter_.run_loop = nullptr;
    return arrived;
  }

  base::AtExitManager at_exit_;
  base::test::ScopedTaskScheduler scheduler_;
  base::MessageLoop loop_{base::MessageLoop::TYPE_UI};
  base::ScopedTempDir temp_;
  std::unique_ptr<SettingsImpl> settings_;

 private:
  class PathWaiter : public SettingsObserver {
   public:
    void OnPathChanged() override {
      if (run_loop) run_loop->Quit();
    }
    base::RunLoop* run_loop = nullptr;
  };

  static bool HasInstallFolder(const std::vector<std::wstring>& switches) {
    for (const std::wstring& s : switches)
      if (s.starts_with(L"--installfolder=")) return true;
    return false;
  }

  std::unique_ptr<base::CommandLine> command_line_;
  std::unique_ptr<InstallerCommandLineOptions> options_;
  PathWaiter waiter_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_SETTINGS_ON_DISPLAY_TEST_H_
