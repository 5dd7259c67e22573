// The sample taskbar helper: given the shortcut to pin, it succeeds when the
// shortcut is there. The real pinning belongs to the shell.
#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!args) return 1;
  const bool pinned = count == 2 && ::GetFileAttributesW(args[1]) != INVALID_FILE_ATTRIBUTES;
  ::LocalFree(args);
  return pinned ? 0 : 1;
}
