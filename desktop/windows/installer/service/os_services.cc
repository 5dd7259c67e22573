#include "desktop/windows/installer/service/os_services.h"

#include <shellapi.h>
#include <shlobj.h>
#include <winioctl.h>

#include <iterator>
#include <mutex>
#include <utility>

#include "base/logging.h"
#include "base/process/launch.h"
#include "base/strings/stringprintf.h"
#include "base/win/registry.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installed_browser.h"

namespace installer {

namespace {

// RegEnumKeyExW's buffer: the longest key name is 255 characters.
constexpr DWORD kMaxKeyNameLength = 260;

constexpr wchar_t kClientsKey[] = L"Software\\Clients\\StartMenuInternet";

class OsRegistryKeyImpl : public OsRegistryKey {
 public:
  OsRegistryKeyImpl(HKEY root, std::wstring path, REGSAM access)
      : root_(root), access_(access), path_(std::move(path)) {
    key_.Open(root_, path_.c_str(), access_);
  }

  bool IsValid() const override { return key_.Valid(); }

  bool ReadValue(const wchar_t* name, std::wstring* value) const override {
    return key_.Valid() && key_.ReadValue(name, value) == ERROR_SUCCESS;
  }

  bool HasValue(const wchar_t* name) const override { return key_.Valid() && key_.HasValue(name); }

  std::unique_ptr<OsRegistrySubKeyEnumerator> GetSubKeys() const override;

  std::wstring GetName() const override {
    size_t separator = path_.rfind(L'\\');
    return separator == std::wstring::npos ? path_ : path_.substr(separator + 1);
  }

 private:
  HKEY root_;
  REGSAM access_;
  base::win::RegKey key_;
  std::wstring path_;
};

class OsRegistrySubKeyEnumeratorImpl : public OsRegistrySubKeyEnumerator {
 public:
  OsRegistrySubKeyEnumeratorImpl(HKEY root, std::wstring path, REGSAM access)
      : root_(root), path_(std::move(path)), access_(access) {
    key_.Open(root_, path_.c_str(), access_);
  }

  std::unique_ptr<OsRegistryKey> Advance() override {
    if (!key_.Valid()) return nullptr;
    wchar_t name[kMaxKeyNameLength];
    DWORD name_length = std::size(name);
    if (::RegEnumKeyExW(key_.Handle(), index_, name, &name_length, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS) {
      key_.Close();
      return nullptr;
    }
    ++index_;
    return std::make_unique<OsRegistryKeyImpl>(root_, path_ + L"\\" + name, access_);
  }

 private:
  HKEY root_;
  std::wstring path_;
  REGSAM access_;
  base::win::RegKey key_;
  DWORD index_ = 0;
};

std::unique_ptr<OsRegistrySubKeyEnumerator> OsRegistryKeyImpl::GetSubKeys() const {
  return std::make_unique<OsRegistrySubKeyEnumeratorImpl>(root_, path_, access_);
}

class OsDriveImpl : public OsDrive {
 public:
  explicit OsDriveImpl(wchar_t letter) : letter_(letter) {}

  bool HasMedia() const override {
    std::wstring device = base::StringPrintf(L"\\\\.\\%lc:", letter_);
    base::win::ScopedFileHandle drive(::CreateFileW(device.c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    if (!drive.is_valid()) return false;
    DWORD returned = 0;
    // A medium that was changed since the last look is still a medium.
    return ::DeviceIoControl(drive.get(), IOCTL_STORAGE_CHECK_VERIFY2, nullptr, 0, nullptr, 0,
                             &returned, nullptr) ||
           ::GetLastError() == ERROR_MEDIA_CHANGED;
  }

  UINT GetDriveType() const override { return ::GetDriveTypeW(GetRoot().value().c_str()); }

  base::FilePath GetRoot() const override {
    return base::FilePath(base::StringPrintf(L"%lc:\\", letter_));
  }

 private:
  wchar_t letter_;
};

class OsDriveEnumeratorImpl : public OsDriveEnumerator {
 public:
  explicit OsDriveEnumeratorImpl(DWORD logical_drives) : logical_drives_(logical_drives) {}

  std::unique_ptr<OsDrive> Advance() override {
    constexpr int kLetters = 26;
    while (next_ < kLetters) {
      int index = next_++;
      if (logical_drives_ & (1u << index))
        return std::make_unique<OsDriveImpl>(static_cast<wchar_t>(L'A' + index));
    }
    return nullptr;
  }

 private:
  DWORD logical_drives_;
  int next_ = 0;
};

void MakeDefaultBrowser(InstalledBrowser* browser, bool all_users) {
  if (all_users) {
    VLOG(1) << "Storing old default browser settings for all users";
    browser->RememberPreviousDefaultBrowser(true);
    browser->MakeDefaultBrowser(true);
  }
  VLOG(1) << "Storing old default browser settings for current users";
  browser->RememberPreviousDefaultBrowser(false);
  browser->MakeDefaultBrowser(false);
}

void BroadcastAssociationChange() {
  ::SendNotifyMessageW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kClientsKey));
  ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

std::unique_ptr<OsServices> MakeOsServicesImpl() { return std::make_unique<OsServicesImpl>(); }

struct ProcessOsServices {
  std::mutex lock;
  OsServicesFactory factory = &MakeOsServicesImpl;
  std::unique_ptr<OsServices> instance;
};

// Never destroyed: worker threads may still ask while statics go away.
ProcessOsServices& GetProcessOsServices() {
  static ProcessOsServices& process = *new ProcessOsServices;
  return process;
}

}  // namespace

void OsServicesImpl::SetUpAssociations(const AssociationChoices& choices,
                                       const InstallationStatus* status,
                                       InstallationStatus* written, Transaction* transaction) {
  if (choices.copy_only) return;
  InstalledBrowserProvider* provider = GetInstalledBrowserProvider();
  if (!provider) {
    LOG(WARNING) << "No installed-browser model to set up associations with";
    return;
  }
  // Without the default-handler calls Windows 10 shows its own settings
  // page, which an unattended run must not, and which is pointless when the
  // browser is the handler already.
  if (base::win::GetVersion() >= base::win::VERSION_WIN10 &&
      !provider->IsDefaultHandlerApiAvailable() && (choices.silent || choices.is_http_handler)) {
    return;
  }
  std::unique_ptr<InstalledBrowser> browser = provider->Open(choices.install_folder, status);
  if (!browser) return;
  browser->RecordRegistryValuesIn(written);
  browser->RunChangesIn(transaction);
  if (choices.default_browser) {
    MakeDefaultBrowser(browser.get(), choices.all_users);
  } else {
    LOG(INFO) << "Setting up file handlers for the current user.";
    browser->RegisterBrowser(false);
  }
  BroadcastAssociationChange();
}

std::unique_ptr<OsRegistryKey> OsServicesImpl::OpenRegistryKey(HKEY root, const std::wstring& path,
                                                               REGSAM access) {
  return std::make_unique<OsRegistryKeyImpl>(root, path, access);
}

bool OsServicesImpl::GetAppOutput(const base::CommandLine& command_line, std::string* output) {
  return base::GetAppOutput(command_line, output);
}

std::unique_ptr<OsDriveEnumerator> OsServicesImpl::GetDrives() {
  return CreateDriveEnumerator(::GetLogicalDrives());
}

base::Process OsServicesImpl::RunElevated(const base::CommandLine& command_line) {
  std::wstring program = command_line.GetProgram().value();
  std::wstring parameters = command_line.GetArgumentsString();
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (!::ShellExecuteExW(&info)) {
    SetInstallerErrorFromWindowsError(kResultElevationFailed, "Failed to run the elevated process",
                                      ::GetLastError());
    return base::Process();
  }
  return base::Process(info.hProcess);
}

std::unique_ptr<OsDriveEnumerator> CreateDriveEnumerator(DWORD logical_drives) {
  return std::make_unique<OsDriveEnumeratorImpl>(logical_drives);
}

OsServices* GetOsServices() {
  ProcessOsServices& process = GetProcessOsServices();
  std::lock_guard<std::mutex> hold(process.lock);
  if (!process.instance) process.instance = process.factory();
  return process.instance.get();
}

OsServicesFactory SetOsServicesFactory(OsServicesFactory factory) {
  ProcessOsServices& process = GetProcessOsServices();
  std::lock_guard<std::mutex> hold(process.lock);
  process.instance.reset();
  return std::exchange(process.factory, factory);
}

}  // namespace installer
