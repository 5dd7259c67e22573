#include "legacy_setup/tls_settings.h"

#include <windows.h>

#include <string>

#include "base/win/scoped_handle.h"
#include "common_win32/scoped_win32.h"

namespace legacy_setup {
namespace {

constexpr wchar_t kInternetSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kSecureProtocolsValue[] = L"SecureProtocols";
// What the system assumes when the value is missing (SSL 3.0 only).
constexpr DWORD kDefaultProtocols = 0x20;
constexpr DWORD kTls10 = 0x80;
// Values up to here predate TLS 1.0 and lack it; larger ones name newer
// protocols and are left as the user has them.
constexpr DWORD kHighestWithoutTls = 0x7F;

// Starts this host again with exactly its own command line. The program is
// named by its own full path: the command line may name it bare, and a bare
// name is looked for in the current folder, where anyone may have put one.
void Relaunch() {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace

TlsSettings EnsureTlsAllowed() {
  base::win::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS)
    return TlsSettings::kReady;
  DWORD protocols = 0;
  DWORD type = 0;
  DWORD size = sizeof(protocols);
  LONG read = RegQueryValueExW(key.get(), kSecureProtocolsValue, nullptr, &type,
                               reinterpret_cast<BYTE*>(&protocols), &size);
  if (read == ERROR_FILE_NOT_FOUND)
    protocols = kDefaultProtocols;
  else if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(protocols))
    return TlsSettings::kReady;  // Not ours to interpret.
  if (protocols > kHighestWithoutTls) return TlsSettings::kReady;

  protocols += kTls10;
  key.reset();
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_SET_VALUE, key.Receive()) ==
          ERROR_SUCCESS &&
      RegSetValueExW(key.get(), kSecureProtocolsValue, 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&protocols), sizeof(protocols)) == ERROR_SUCCESS)
    Relaunch();
  return TlsSettings::kChanged;
}

}  // namespace legacy_setup
