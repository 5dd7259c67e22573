#include "desktop/windows/installer/steps/shortcut_steps.h"

#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/shortcut.h"
#include "desktop/windows/installer/steps/fake_folder_details.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class RecordingTaskband : public TaskbandUtils {
 public:
  explicit RecordingTaskband(std::vector<std::wstring>* calls) : calls_(calls) {}
  bool PinToTaskbar(const base::FilePath&, const base::FilePath& shortcut, int) override {
    calls_->push_back(L"pin " + shortcut.BaseName().value());
    return true;
  }
  bool UnpinFromTaskbar(const base::FilePath& shortcut) override {
    calls_->push_back(L"unpin " + shortcut.BaseName().value());
    return true;
  }
  bool FindPinnedShortcuts(const base::FilePath&, const std::wstring&,
                           const BY_HANDLE_FILE_INFORMATION*,
                           std::vector<base::FilePath>*) override {
    return false;
  }

 private:
  std::vector<std::wstring>* calls_;
};

constexpr int kFolderKeys[] = {base::DIR_USER_DESKTOP, base::DIR_COMMON_DESKTOP,
                               base::DIR_START_MENU, base::DIR_COMMON_START_MENU,
                               base::DIR_USER_QUICK_LAUNCH};

class ShortcutStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    // The machine's own shortcut folders stay out of it.
    for (int key : kFolderKeys) {
      const base::FilePath folder = temp_.GetPath().Append(L"folder" + std::to_wstring(key));
      ASSERT_TRUE(base::CreateDirectory(folder));
      ASSERT_TRUE(base::PathService::Override(key, folder));
    }
    folder_ = temp_.GetPath().Append(L"Tarna");
    context_.package_folder = temp_.GetPath().Append(L"package");
    context_.version_folder = folder_.Append(L"2.0");
    ASSERT_TRUE(base::CreateDirectory(context_.package_folder));
    ASSERT_TRUE(base::CreateDirectory(context_.version_folder));
    details_.path = folder_;
    context_.folder_details = &details_;
    context_.new_status.app_id = L"A1B2";
    name_ = GetShortcutFileName();
  }

  void TearDown() override {
    for (int key : kFolderKeys) base::PathService::RemoveOverride(key);
  }

  std::unique_ptr<TaskbandUtils> Taskband() { return std::make_unique<RecordingTaskband>(&calls_); }

  static base::FilePath Folder(int key) {
    base::FilePath folder;
    base::PathService::Get(key, &folder);
    return folder;
  }

  void Run(InstallerStep* step) {
    StepResult result(StepResult::kStepFailed);
    step->Run(&result, 0);
    EXPECT_EQ(StepResult::kStepSucceeded, result.status);
    context_.transaction.Commit();
  }

  // A shortcut found where it should be, starting the installation's
  // starter: the system may not read its application id back, which must
  // not hide the target.
  void ExpectStarterShortcut(const base::FilePath& path) {
    base::FilePath target;
    ASSERT_TRUE(base::win::ResolveShortcut(path, &target, nullptr)) << path.AsUTF8Unsafe();
    EXPECT_TRUE(base::FilePath::CompareEqualIgnoreCase(folder_.Append(L"starter.exe").value(),
                                                       target.value()))
        << target.AsUTF8Unsafe();
  }

  base::win::ScopedCOMInitializer com_;
  base::ScopedTempDir temp_;
  base::FilePath folder_;
  FakeFolderDetails details_;
  FakeStepContext context_;
  std::vector<std::wstring> calls_;
  std::wstring name_;
};

TEST_F(ShortcutStepsTest, InstallCreatesRecordsAndPins) {
  context_.settings.desktop_shortcut = true;
  context_.settings.start_menu_shortcut = true;
  context_.settings.quick_launch_shortcut = true;
  context_.settings.pin_to_taskbar = true;
  InstallShortcutsStep step(&context_, Taskband());
  Run(&step);

  ExpectStarterShortcut(context_.package_folder.Append(name_));
  const struct {
    base::FilePath recorded;
    int key;
  } copies[] = {{context_.new_status.desktop_shortcut, base::DIR_USER_DESKTOP},
                {context_.new_status.start_menu_shortcut, base::DIR_START_MENU},
                {context_.new_status.quick_launch_shortcut, base::DIR_USER_QUICK_LAUNCH}};
  for (const auto& copy : copies) {
    EXPECT_EQ(Folder(copy.key).Append(name_), copy.recorded);
    ExpectStarterShortcut(copy.recorded);
  }
  EXPECT_EQ(std::vector<std::wstring>{L"pin " + name_}, calls_);
  // No partner campaign, no partner shortcut.
  EXPECT_FALSE(base::PathExists(context_.package_folder.Append(L"facebook.lnk")));
}

TEST_F(ShortcutStepsTest, InstallForAllUsersUsesTheCommonFolders) {
  context_.settings.all_users = true;
  context_.settings.desktop_shortcut = true;
  context_.settings.start_menu_shortcut = true;
  InstallShortcutsStep step(&context_, Taskband());
  Run(&step);
  EXPECT_EQ(Folder(base::DIR_COMMON_DESKTOP).Append(name_), context_.new_status.desktop_shortcut);
  EXPECT_EQ(Folder(base::DIR_COMMON_START_MENU).Append(name_),
            context_.new_status.start_menu_shortcut);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ShortcutStepsTest, CopyOnlyMakesNoShortcut) {
  context_.settings.copy_only = true;
  context_.settings.desktop_shortcut = true;
  context_.settings.pin_to_taskbar = true;
  InstallShortcutsStep step(&context_, Taskband());
  Run(&step);
  EXPECT_FALSE(base::PathExists(context_.package_folder.Append(name_)));
  EXPECT_TRUE(context_.new_status.desktop_shortcut.empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ShortcutStepsTest, PartnerCampaignPinsThePartnersSite) {
  const struct {
    const wchar_t* language;
    const wchar_t* partner;
    const wchar_t* address;
  } cases[] = {{L"ru", L"vk", L"https://vk.com/"},
               {L"en-US", L"facebook", L"https://www.facebook.com/"}};
  context_.tracking.SetString("utm.medium", "pb");
  context_.settings.pin_to_taskbar = true;
  for (const auto& c : cases) {
    calls_.clear();
    context_.settings.language = c.language;
    InstallShortcutsStep step(&context_, Taskband());
    Run(&step);
    const base::FilePath partner =
        context_.package_folder.Append(std::wstring(c.partner) + L".lnk");
    base::FilePath target;
    std::wstring arguments;
    ASSERT_TRUE(base::win::ResolveShortcut(partner, &target, &arguments)) << c.language;
    EXPECT_EQ(c.address, arguments);
    EXPECT_EQ(
        (std::vector<std::wstring>{L"pin " + name_, std::wstring(L"pin ") + c.partner + L".lnk"}),
        calls_);
  }
}

class UpdateShortcutsTest : public ShortcutStepsTest {
 protected:
  void SetUp() override {
    ShortcutStepsTest::SetUp();
    details_.status.emplace(kStatusSourcePrimary);
  }

  base::FilePath OldShortcut(int key, const wchar_t* name) {
    const base::FilePath path = Folder(key).Append(name);
    base::win::ShortcutProperties properties;
    properties.target = folder_.Append(L"starter.exe");
    EXPECT_TRUE(base::win::CreateOrUpdateShortcutLink(path, properties,
                                                      base::win::ShortcutOperation::kCreateAlways));
    return path;
  }
};

TEST_F(UpdateShortcutsTest, RenamesRemovesAndAdds) {
  const base::FilePath desktop = OldShortcut(base::DIR_USER_DESKTOP, L"Old Name.lnk");
  const base::FilePath start_menu = OldShortcut(base::DIR_START_MENU, L"Old Name.lnk");
  details_.status->desktop_shortcut = desktop;
  details_.status->start_menu_shortcut = start_menu;
  details_.desktop_shortcut = true;
  details_.start_menu_shortcut = true;
  context_.settings.desktop_shortcut = true;
  context_.settings.quick_launch_shortcut = true;

  UpdateShortcutsStep step(&context_, Taskband());
  Run(&step);
  const base::FilePath renamed = Folder(base::DIR_USER_DESKTOP).Append(name_);
  EXPECT_EQ(renamed, context_.new_status.desktop_shortcut);
  EXPECT_FALSE(base::PathExists(desktop));
  ExpectStarterShortcut(renamed);
  EXPECT_FALSE(base::PathExists(start_menu));
  EXPECT_TRUE(context_.new_status.start_menu_shortcut.empty());
  ExpectStarterShortcut(context_.new_status.quick_launch_shortcut);
}

TEST_F(UpdateShortcutsTest, KeepsWhatIsCurrentAndItsPins) {
  const base::FilePath desktop = OldShortcut(base::DIR_USER_DESKTOP, name_.c_str());
  details_.status->desktop_shortcut = desktop;
  details_.desktop_shortcut = true;
  details_.pinned = {temp_.GetPath().Append(L"pins").Append(name_)};
  context_.settings.desktop_shortcut = true;
  context_.settings.pin_to_taskbar = true;

  UpdateShortcutsStep step(&context_, Taskband());
  Run(&step);
  EXPECT_EQ(desktop, context_.new_status.desktop_shortcut);
  EXPECT_TRUE(base::PathExists(desktop));
  EXPECT_TRUE(calls_.empty());

  // A pin of another installation is replaced by one of this.
  details_.pinned_foreign = true;
  UpdateShortcutsStep repinning(&context_, Taskband());
  Run(&repinning);
  EXPECT_EQ((std::vector<std::wstring>{L"unpin " + name_, L"pin " + name_}), calls_);
}

TEST_F(UpdateShortcutsTest, AutoupdateForAllUsersNeverPins) {
  context_.settings.autoupdate = true;
  context_.settings.all_users = true;
  context_.settings.pin_to_taskbar = true;
  UpdateShortcutsStep step(&context_, Taskband());
  Run(&step);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(UpdateShortcutsTest, RemoveTakesAwayOnlyShortcutsInShortcutFolders) {
  const base::FilePath desktop = OldShortcut(base::DIR_USER_DESKTOP, name_.c_str());
  const base::FilePath quick_launch = OldShortcut(base::DIR_USER_QUICK_LAUNCH, name_.c_str());
  // Where a tampered status could point.
  const base::FilePath elsewhere = temp_.GetPath().Append(L"precious.lnk");
  const base::FilePath not_a_shortcut = Folder(base::DIR_START_MENU).Append(L"notes.txt");
  ASSERT_TRUE(base::WriteFile(elsewhere, "keep"));
  ASSERT_TRUE(base::WriteFile(not_a_shortcut, "keep"));
  details_.status->desktop_shortcut = desktop;
  details_.status->quick_launch_shortcut = quick_launch;
  details_.status->start_menu_shortcut = not_a_shortcut;
  details_.desktop_shortcut = details_.quick_launch_shortcut = details_.start_menu_shortcut = true;
  details_.pinned = {base::FilePath(L"C:\\pins\\main.lnk")};
  details_.secondary_pinned = {base::FilePath(L"C:\\pins\\facebook.lnk")};

  RemoveShortcutsStep step(&context_, Taskband());
  Run(&step);
  EXPECT_FALSE(base::PathExists(desktop));
  EXPECT_FALSE(base::PathExists(quick_launch));
  EXPECT_TRUE(base::PathExists(not_a_shortcut));
  EXPECT_EQ((std::vector<std::wstring>{L"unpin main.lnk", L"unpin facebook.lnk"}), calls_);

  details_.status->desktop_shortcut = elsewhere;
  RemoveShortcutsStep again(&context_, Taskband());
  Run(&again);
  EXPECT_TRUE(base::PathExists(elsewhere));
}

}  // namespace
}  // namespace installer
