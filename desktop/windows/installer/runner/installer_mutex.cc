#include "desktop/windows/installer/runner/installer_mutex.h"

#include <windows.h>

#include <string>

#include "base/files/path_identity.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"

namespace installer {
namespace {

constexpr wchar_t kInstallerMutexPrefix[] = L"Global\\Tarna/Installer/";

// Owns |mutex| once it is free and holds it, with its handle, until the
// process ends; the system then hands it on as abandoned, which the next
// installer counts as free.
DWORD WINAPI HoldInstallerMutexUntilExit(void* mutex) {
  if (::WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED) {
    ::CloseHandle(mutex);
    return 1;
  }
  ::Sleep(INFINITE);
  return 0;
}

}  // namespace

std::wstring InstallerMutexName(const base::FilePath& install_folder) {
  std::wstring name = kInstallerMutexPrefix + base::PathIdentity(install_folder);
  for (size_t i = std::char_traits<wchar_t>::length(kInstallerMutexPrefix); i < name.size(); ++i) {
    if (name[i] == L'\\') name[i] = L'/';
  }
  return name;
}

void QueueForInstallerMutex(const base::FilePath& install_folder) {
  base::win::ScopedHandle mutex(
      ::OpenMutexW(SYNCHRONIZE, FALSE, InstallerMutexName(install_folder).c_str()));
  if (!mutex.is_valid()) {
    VLOG(1) << "No installer mutex to hold for the folder";
    return;
  }
  base::win::ScopedHandle thread(
      ::CreateThread(nullptr, 0, &HoldInstallerMutexUntilExit, mutex.get(), 0, nullptr));
  if (!thread.is_valid()) {
    LOG(WARNING) << "Cannot hold the installer mutex once the front end has ended";
    return;
  }
  // The thread keeps the handle for the life of the process.
  [[maybe_unused]] const HANDLE kept_by_thread = mutex.release();
}

}  // namespace installer
