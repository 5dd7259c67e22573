#include "desktop/windows/installer/folder_details/installation_folder_details_impl.h"

#include <gtest/gtest.h>
#include <shlobj.h>
// The property headers need the types that shlobj.h declares.
#include <propkey.h>
#include <propvarutil.h>

#include <map>
#include <string>

#include "base/at_exit.h"
#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/test/scoped_task_scheduler.h"
#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/folder_details/installation_folder_details_fetcher.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_loader.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/taskband_utils.h"
#include "desktop/windows/installer/service/test_com_object.h"

namespace installer {
namespace {

constexpr int64_t kMegabyte = 1024 * 1024;
constexpr wchar_t kAppId[] = L"Tarna.A1B2";

// The shell's shortcut object as the pin tests need it, where the system's
// own cannot read an app id back: every existing shortcut file points to
// |target| and carries |app_id|.
class StandInShortcut : public IShellLinkW, public IPersistFile, public IPropertyStore {
 public:
  static inline std::wstring target;
  static inline std::wstring app_id;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IShellLinkW))
      *object = static_cast<IShellLinkW*>(this);
    else if (iid == __uuidof(IPersistFile) || iid == __uuidof(IPersist))
      *object = static_cast<IPersistFile*>(this);
    else if (iid == __uuidof(IPropertyStore))
      *object = static_cast<IPropertyStore*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR file, DWORD) override {
    return base::PathExists(base::FilePath(file)) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPath(LPWSTR path, int size, WIN32_FIND_DATAW*, DWORD) override {
    if (static_cast<size_t>(size) <= target.size()) return E_FAIL;
    target.copy(path, target.size());
    path[target.size()] = L'\0';
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    if (key != PKEY_AppUserModel_ID) return E_NOTIMPL;
    return ::InitPropVariantFromString(app_id.c_str(), value);
  }

  COM_NOT_USED(GetIDList, PIDLIST_ABSOLUTE*)
  COM_NOT_USED(SetIDList, PCIDLIST_ABSOLUTE)
  COM_NOT_USED(GetDescription, LPWSTR, int)
  COM_NOT_USED(SetDescription, LPCWSTR)
  COM_NOT_USED(GetWorkingDirectory, LPWSTR, int)
  COM_NOT_USED(SetWorkingDirectory, LPCWSTR)
  COM_NOT_USED(GetArguments, LPWSTR, int)
  COM_NOT_USED(SetArguments, LPCWSTR)
  COM_NOT_USED(GetHotkey, WORD*)
  COM_NOT_USED(SetHotkey, WORD)
  COM_NOT_USED(GetShowCmd, int*)
  COM_NOT_USED(SetShowCmd, int)
  COM_NOT_USED(GetIconLocation, LPWSTR, int, int*)
  COM_NOT_USED(SetIconLocation, LPCWSTR, int)
  COM_NOT_USED(SetRelativePath, LPCWSTR, DWORD)
  COM_NOT_USED(Resolve, HWND, DWORD)
  COM_NOT_USED(SetPath, LPCWSTR)
  COM_NOT_USED(GetClassID, CLSID*)
  COM_NOT_USED(IsDirty)
  COM_NOT_USED(Save, LPCOLESTR, BOOL)
  COM_NOT_USED(SaveCompleted, LPCOLESTR)
  COM_NOT_USED(GetCurFile, LPOLESTR*)
  COM_NOT_USED(GetCount, DWORD*)
  COM_NOT_USED(GetAt, DWORD, PROPERTYKEY*)
  COM_NOT_USED(SetValue, REFPROPERTYKEY, REFPROPVARIANT)
  COM_NOT_USED(Commit)

 private:
  virtual ~StandInShortcut() = default;
  ULONG references_ = 0;
};

// Free space by volume root, as a test lays it out; unknown volumes say -1.
class FakeSpaceDetails : public InstallationFolderDetailsImpl {
 public:
  explicit FakeSpaceDetails(std::map<std::wstring, int64_t> free_bytes)
      : InstallationFolderDetailsImpl(nullptr), free_bytes_(std::move(free_bytes)) {}

 protected:
  int64_t GetFreeDiskSpace(const base::FilePath& root) const override {
    auto it = free_bytes_.find(root.value());
    return it == free_bytes_.end() ? -1 : it->second;
  }

 private:
  std::map<std::wstring, int64_t> free_bytes_;
};

// Records the access checks asked for and answers as a user without rights
// would, or as one with them.
class RecordingSecurityUtils : public SecurityUtilsImpl {
 public:
  bool HasAccess(const std::wstring& object_name, SE_OBJECT_TYPE, DWORD access) override {
    last_object = object_name;
    last_access = access;
    return grant;
  }
  static inline std::wstring last_object;
  static inline DWORD last_access = 0;
  static inline bool grant = true;
};

// The status every folder holding a "status" file has, for tests of what
// the details make of an existing installation.
class FileMarkerLoader : public InstallationStatusLoader {
 public:
  std::unique_ptr<InstallationStatus> Load(const base::FilePath& folder, int, InstallerError* error,
                                           std::string*) override {
    if (!base::PathExists(folder.Append(L"status"))) {
      error->Set(kResultFailed, "no status", folder.value());
      return nullptr;
    }
    auto status = std::make_unique<InstallationStatus>(kStatusSourcePrimary);
    status->path = folder;
    status->copy_only = true;
    status->hklm_keys.push_back({});
    status->app_id = kAppId;
    return status;
  }
};

class InstallationFolderDetailsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    previous_security_ = SetSecurityUtilsFactory([]() -> std::unique_ptr<SecurityUtils> {
      return std::make_unique<RecordingSecurityUtils>();
    });
    previous_loader_ =
        SetInstallationStatusLoaderFactory([]() -> std::unique_ptr<InstallationStatusLoader> {
          return std::make_unique<FileMarkerLoader>();
        });
    RecordingSecurityUtils::grant = true;
  }
  void TearDown() override {
    SetSecurityUtilsFactory(previous_security_);
    SetInstallationStatusLoaderFactory(previous_loader_);
  }

  std::unique_ptr<InstallationFolderDetailsImpl> Inspect(const base::FilePath& path) {
    auto details = std::make_unique<InstallationFolderDetailsImpl>(nullptr);
    details->Initialize(path, 0);
    return details;
  }

  // Process-wide objects that a test makes (the preference-store pool) end
  // with the test, so no later test inherits them.
  base::AtExitManager at_exit_;
  base::ScopedTempDir temp_;
  SecurityUtilsFactory previous_security_ = nullptr;
  InstallationStatusLoaderFactory previous_loader_ = nullptr;
};

TEST_F(InstallationFolderDetailsTest, UnusablePaths) {
  base::FilePath file = temp_.GetPath().Append(L"file");
  ASSERT_TRUE(base::WriteFile(file, "x"));
  const base::FilePath kPaths[] = {
      base::FilePath(),
      temp_.GetPath().Append(L"con"),
      base::FilePath(L"relative\\folder"),
      file,
      file.Append(L"below\\a\\file"),
      base::FilePath(L"Q:\\no\\such\\drive"),
  };
  for (const base::FilePath& path : kPaths) {
    std::unique_ptr<InstallationFolderDetailsImpl> details = Inspect(path);
    EXPECT_EQ(kFolderInvalid, details->GetStatus()) << path.value();
    EXPECT_FALSE(details->HasWriteAccess()) << path.value();
    EXPECT_FALSE(details->IsExistingInstallation()) << path.value();
  }
}

TEST_F(InstallationFolderDetailsTest, NewFolderIsCheckedOnItsNearestAncestor) {
  base::FilePath path = temp_.GetPath().Append(L"new\\folder");
  std::unique_ptr<InstallationFolderDetailsImpl> details = Inspect(path);
  EXPECT_EQ(kFolderUsable, details->GetStatus());
  EXPECT_EQ(temp_.GetPath(), details->GetNearestExistingFolder());
  EXPECT_TRUE(details->HasWriteAccess());
  EXPECT_EQ(temp_.GetPath().value(), RecordingSecurityUtils::last_object);
  EXPECT_EQ(static_cast<DWORD>(FILE_ADD_SUBDIRECTORY), RecordingSecurityUtils::last_access);

  // An existing folder needs read, write and execute; a standard user may
  // lack them.
  RecordingSecurityUtils::grant = false;
  details = Inspect(temp_.GetPath());
  EXPECT_EQ(kFolderUsable, details->GetStatus());
  EXPECT_FALSE(details->HasWriteAccess());
  EXPECT_EQ(kFolderReadWriteExecuteAccess, RecordingSecurityUtils::last_access);
  EXPECT_FALSE(details->IsExistingInstallation());
  EXPECT_EQ("no status", details->GetStatusError().message);
  EXPECT_EQ(temp_.GetPath().value(), details->GetStatusError().path);
}

TEST_F(InstallationFolderDetailsTest, FreeSpaceIsCountedPerVolume) {
  base::FilePath temp_folder;
  ASSERT_TRUE(base::PathService::Get(base::DIR_TEMP, &temp_folder));
  std::wstring temp_root = temp_folder.value().substr(0, 2);
  // A volume other than the temporary folder's.
  std::wstring other_root = temp_root == L"C:" ? L"Z:" : L"C:";
  base::FilePath same_volume = temp_.GetPath().Append(L"target");
  base::FilePath other_volume(other_root + L"\\target_that_is_not_created");

  struct {
    const base::FilePath* path;
    std::map<std::wstring, int64_t> free_bytes;
    std::vector<LowSpaceVolume> low_space;
  } const kCases[] = {
      {&same_volume, {{temp_root + L"\\", 300 * kMegabyte}}, {{temp_root, 400}}},
      {&same_volume, {{temp_root + L"\\", 400 * kMegabyte}}, {}},
      {&other_volume,
       {{temp_root + L"\\", 300 * kMegabyte}, {other_root + L"\\", 300 * kMegabyte}},
       {}},
      {&other_volume,
       {{temp_root + L"\\", 100 * kMegabyte}, {other_root + L"\\", 300 * kMegabyte}},
       {{temp_root, 200}}},
      // A volume whose space cannot be read does not stop the installation.
      {&same_volume, {}, {}},
  };
  for (const auto& c : kCases) {
    FakeSpaceDetails details(c.free_bytes);
    details.Initialize(*c.path, 0);
    EXPECT_EQ(c.low_space, details.GetLowSpaceVolumes()) << c.path->value();
    EXPECT_EQ(c.low_space.empty() ? kFolderUsable : kFolderNotEnoughSpace, details.GetStatus())
        << c.path->value();
  }
}

TEST_F(InstallationFolderDetailsTest, StarterWithoutStatusIsNoInstallation) {
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"starter.exe"), "MZ"));
  std::unique_ptr<InstallationFolderDetailsImpl> details = Inspect(temp_.GetPath());
  EXPECT_FALSE(details->IsExistingInstallation());
  EXPECT_TRUE(details->HasStarter());
}

TEST_F(InstallationFolderDetailsTest, ExistingInstallation) {
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"status"), ""));
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"server_tracking_data"), "tracking"));
  ASSERT_TRUE(base::WriteFile(temp_.GetPath().Append(L"installer_prefs.json"),
                              R"({"single_profile": "yes", "import_browser_data": true,
                                  "enable_stats": false, "language": "de",
                                  "welcome-url": "https://welcome.invalid/",
                                  "all-installer-experiments": ["installer-experiment-test@1"]})"));
  std::unique_ptr<InstallationFolderDetailsImpl> details = Inspect(temp_.GetPath());
  ASSERT_TRUE(details->IsExistingInstallation());
  EXPECT_FALSE(details->HasStarter());
  // Registry keys of its own make it no copy, and machine keys make it an
  // installation for all users.
  EXPECT_FALSE(details->GetStatusRecord()->copy_only);
  EXPECT_TRUE(details->GetStatusRecord()->all_users);
  EXPECT_EQ("tracking", details->GetTrackingData());
  EXPECT_EQ(kChoiceNotRecorded, details->GetSingleProfile());
  EXPECT_EQ(kChoiceOn, details->GetImportBrowserData());
  EXPECT_EQ(kChoiceOff, details->GetEnableStats());
  EXPECT_EQ(L"de", details->GetLanguage());
  EXPECT_EQ(L"https://welcome.invalid/", details->GetWelcomeUrl());
  EXPECT_TRUE(details->IsFeatureEnabled(kFeatureExperimentTest));
  EXPECT_FALSE(details->HasDesktopShortcut());
  EXPECT_EQ(-1, details->GetReserved());
}

// The details that the installer itself makes look for the installation's
// taskbar pins, under its app id and the secondary one.
TEST_F(InstallationFolderDetailsTest, DefaultDetailsFindTheTaskbarPins) {
  base::win::ScopedCOMInitializer com;
  base::FilePath pins = temp_.GetPath().Append(L"pins");
  base::FilePath folder = temp_.GetPath().Append(L"Tarna");
  ASSERT_TRUE(base::CreateDirectory(pins));
  ASSERT_TRUE(base::CreateDirectory(folder));
  ASSERT_TRUE(base::WriteFile(folder.Append(L"status"), ""));
  ASSERT_TRUE(base::WriteFile(folder.Append(L"starter.exe"), "MZ"));
  ASSERT_TRUE(base::WriteFile(pins.Append(L"Tarna.lnk"), "link"));
  ASSERT_TRUE(base::PathService::Override(base::DIR_TASKBAR_PINS, pins));
  test::ScopedClassRegistration shortcuts(CLSID_ShellLink, [] {
    return base::win::ComPtr<IUnknown>(static_cast<IShellLinkW*>(new StandInShortcut));
  });
  ASSERT_TRUE(shortcuts.Succeeded());
  StandInShortcut::target = folder.Append(L"starter.exe").value();

  struct {
    std::wstring pin_app_id;
    size_t pinned;
    size_t secondary;
  } const kCases[] = {
      {std::wstring(L"Company.") + kAppId, 1, 0},
      {std::wstring(L"Company.") + kAppId + L"1", 0, 1},
      {L"Company.Other", 0, 0},
  };
  for (const auto& c : kCases) {
    StandInShortcut::app_id = c.pin_app_id;
    std::unique_ptr<InstallationFolderDetails> details = CreateInstallationFolderDetails();
    details->Initialize(folder, 0);
    ASSERT_TRUE(details->IsExistingInstallation());
    EXPECT_EQ(c.pinned, details->GetPinnedItems().size()) << c.pin_app_id;
    EXPECT_EQ(c.secondary, details->GetSecondaryPinnedItems().size()) << c.pin_app_id;
    EXPECT_FALSE(details->ArePinnedItemsForOtherTarget()) << c.pin_app_id;
  }
  base::PathService::RemoveOverride(base::DIR_TASKBAR_PINS);
}

TEST_F(InstallationFolderDetailsTest, FetcherRepliesOnTheAskingThread) {
  base::test::ScopedTaskScheduler scheduler;
  base::MessageLoop loop;
  FolderDetailsFetcherFactory factory = GetFolderDetailsFetcherFactory();

  // A cancelled fetch never answers, even when the details were made.
  bool cancelled_called = false;
  std::shared_ptr<InstallationFolderDetailsFetcher> cancelled = factory(temp_.GetPath(), 0);
  cancelled->FetchStatus(
      [&](std::unique_ptr<InstallationFolderDetails>) { cancelled_called = true; });
  cancelled->Cancel();
  cancelled.reset();

  base::RunLoop run_loop;
  DWORD reply_thread = 0;
  std::unique_ptr<InstallationFolderDetails> fetched;
  factory(temp_.GetPath(), 0)->FetchStatus([&](std::unique_ptr<InstallationFolderDetails> details) {
    reply_thread = ::GetCurrentThreadId();
    fetched = std::move(details);
    run_loop.Quit();
  });
  ASSERT_TRUE(base::test::RunLoopWithTimeout(run_loop));
  EXPECT_EQ(::GetCurrentThreadId(), reply_thread);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(temp_.GetPath(), fetched->GetPath());
  EXPECT_EQ(kFolderUsable, fetched->GetStatus());
  EXPECT_FALSE(cancelled_called);
}

}  // namespace
}  // namespace installer
