#include "desktop/windows/installer/helpers/download_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/win/newer_windows_functions.h"
#include "desktop/windows/installer/common/installer_switches.h"

namespace installer {
namespace {

// KF_FLAG_CREATE | KF_FLAG_INIT.
constexpr DWORD kKnownFolderCreateAndInit = 0x8800;

// The Downloads folder; a system without known folders skips this candidate.
bool GetDownloadsFolder(base::FilePath* folder) {
  for (DWORD flags : {DWORD{0}, kKnownFolderCreateAndInit}) {
    PWSTR path = nullptr;
    HRESULT result = base::win::SHGetKnownFolderPath(FOLDERID_Downloads, flags, nullptr, &path);
    if (SUCCEEDED(result)) {
      *folder = base::FilePath(path);
      CoTaskMemFree(path);
      return true;
    }
    CoTaskMemFree(path);
  }
  return false;
}

bool CanStartFrom(const base::FilePath& folder, const base::FilePath& executable) {
  base::FilePath copy = folder.Append(executable.BaseName());
  if (!base::CopyFile(executable, copy)) {
    // A copy cut short by a full disk stays behind unless removed here.
    base::DeleteFile(copy);
    return false;
  }
  base::CommandLine probe(copy);
  probe.AppendSwitch(switches::kVersion);
  base::LaunchOptions options;
  options.wait = true;
  bool started = base::LaunchProcess(probe, options).IsValid();
  base::DeleteFile(copy);
  return started;
}

}  // namespace

bool TryRunnableFolder(const std::wstring& name, const base::FilePath& executable,
                       base::FilePath* folder) {
  *folder = folder->Append(name);
  if (!base::CreateDirectory(*folder)) return false;
  if (executable.empty() || CanStartFrom(*folder, executable)) return true;
  base::DeleteEmptyFolder(*folder);
  return false;
}

bool PrepareFolderUnderPathKey(const std::wstring& name, const base::FilePath& executable,
                               base::FilePath* folder, int path_key) {
  return base::PathService::Get(path_key, folder) && TryRunnableFolder(name, executable, folder);
}

bool FindRunnableFolder(const std::wstring& name, const base::FilePath& executable,
                        base::FilePath* folder) {
  if (PrepareFolderUnderPathKey(name, executable, folder, base::DIR_TEMP)) return true;
  if (GetDownloadsFolder(folder) && TryRunnableFolder(name, executable, folder)) return true;
  for (int key : {base::DIR_HOME, base::DIR_EXE}) {
    if (PrepareFolderUnderPathKey(name, executable, folder, key)) return true;
  }
  return false;
}

}  // namespace installer
