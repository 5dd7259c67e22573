#include "desktop/windows/installer/steps/default_browser_reset.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/logging.h"
#include "base/win/com_ptr.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/service/os_services.h"

namespace installer {
namespace {

constexpr wchar_t kInternetExplorerInstallInfoKey[] =
    L"SOFTWARE\\Clients\\StartMenuInternet\\IEXPLORE.EXE\\InstallInfo";
constexpr wchar_t kReinstallCommandValue[] = L"ReinstallCommand";
constexpr wchar_t kInternetExplorerName[] = L"Internet Explorer";

struct Association {
  const wchar_t* name;
  ASSOCIATIONTYPE type;
};
constexpr Association kInternetExplorerAssociations[] = {
    {L".htm", AT_FILEEXTENSION},
    {L".html", AT_FILEEXTENSION},
    {L"http", AT_URLPROTOCOL},
    {L"https", AT_URLPROTOCOL},
};

// The reinstall command lies in the native System32 of 64-bit Windows, which
// a 32-bit process only sees with redirection off.
class ScopedNoFileSystemRedirection {
 public:
  ScopedNoFileSystemRedirection() {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto is_wow64 =
        reinterpret_cast<IsWow64ProcessFunction>(::GetProcAddress(kernel32, "IsWow64Process"));
    disable_ = reinterpret_cast<DisableFunction>(
        ::GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection"));
    revert_ = reinterpret_cast<RevertFunction>(
        ::GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection"));
    BOOL wow64 = FALSE;
    if (is_wow64 && disable_ && revert_ && is_wow64(::GetCurrentProcess(), &wow64) && wow64)
      disabled_ = disable_(&old_value_);
  }
  ScopedNoFileSystemRedirection(const ScopedNoFileSystemRedirection&) = delete;
  ScopedNoFileSystemRedirection& operator=(const ScopedNoFileSystemRedirection&) = delete;
  ~ScopedNoFileSystemRedirection() {
    if (disabled_) revert_(old_value_);
  }

 private:
  using DisableFunction = BOOL(WINAPI*)(PVOID*);
  using RevertFunction = BOOL(WINAPI*)(PVOID);
  DisableFunction disable_ = nullptr;
  RevertFunction revert_ = nullptr;
  PVOID old_value_ = nullptr;
  bool disabled_ = false;
};

// False when the command cannot be read or started.
bool RunInternetExplorerReinstallCommand() {
  std::unique_ptr<OsRegistryKey> key = GetOsServices()->OpenRegistryKey(
      HKEY_LOCAL_MACHINE, kInternetExplorerInstallInfoKey, KEY_QUERY_VALUE);
  std::wstring command;
  if (!key->IsValid() || !key->ReadValue(kReinstallCommandValue, &command)) return false;
  const StoredCommand parts = SplitStoredCommand(command);

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_DOENVSUBST;
  info.lpFile = parts.program.c_str();
  info.lpParameters = parts.arguments.c_str();
  info.nShow = SW_SHOW;
  BOOL started = FALSE;
  {
    ScopedNoFileSystemRedirection no_redirection;
    started = ::ShellExecuteExW(&info);
  }
  if (!started) return false;
  base::win::ScopedHandle process(info.hProcess);
  if (process.is_valid()) ::WaitForSingleObject(process.get(), INFINITE);
  return true;
}

void AskForHttpHandler() {
  OPENASINFO info = {};
  info.pcszFile = L"http";
  info.oaifInFlags = OAIF_URL_PROTOCOL | OAIF_FORCE_REGISTRATION | OAIF_REGISTER_EXT;
  if (SUCCEEDED(base::win::SHOpenWithDialog(nullptr, &info)))
    ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void MakeInternetExplorerTheDefault() {
  base::win::ComPtr<IApplicationAssociationRegistration> registration;
  if (FAILED(::CoCreateInstance(CLSID_ApplicationAssociationRegistration, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_PPV_ARGS(&registration)))) {
    return;
  }
  for (const Association& association : kInternetExplorerAssociations)
    registration->SetAppAsDefault(kInternetExplorerName, association.name, association.type);
}

}  // namespace

StoredCommand SplitStoredCommand(const std::wstring& command) {
  StoredCommand parts;
  if (!command.empty() && command[0] == L'"') {
    const size_t end = command.find(L'"', 1);
    if (end == std::wstring::npos) {
      parts.program = command.substr(1);
    } else {
      parts.program = command.substr(1, end - 1);
      // The closing quote and the blank after it.
      if (end + 2 <= command.size()) parts.arguments = command.substr(end + 2);
    }
    return parts;
  }
  const size_t space = command.find(L' ');
  parts.program = command.substr(0, space);
  if (space != std::wstring::npos) parts.arguments = command.substr(space + 1);
  return parts;
}

void ResetDefaultBrowserToInternetExplorer(bool all_users) {
  if (all_users && !RunInternetExplorerReinstallCommand()) {
    LOG(WARNING) << "Could not run Internet Explorer's reinstall command";
    return;
  }
  if (base::win::GetVersion() == base::win::VERSION_WIN8)
    AskForHttpHandler();
  else
    MakeInternetExplorerTheDefault();
}

}  // namespace installer
