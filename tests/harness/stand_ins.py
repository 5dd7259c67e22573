"""Small programs that stand in for others in a test: a component
installer that the service may add to the package, and a web browser that
notes the address it was asked to open."""

import contextlib

from . import mingw, proc

# Holds a named mutex, as a running installer holds its own, from the moment
# it has made the file named by its second argument until the file named by
# its third appears (or a minute has passed).
MUTEX_HOLDER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE mutex = CreateMutexW(NULL, TRUE, argv[1]);
  if (!mutex) return 1;
  CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  for (int i = 0; i < 600 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  return 0;
}
"""


@contextlib.contextmanager
def holding(prefix, program, *args):
    """Runs |program| with |args|, a marker and a release file, as
    MUTEX_HOLDER takes them: the body runs once the program has made the
    marker (it holds what it was asked to), and the program is let go and
    waited for at the end."""
    held, release = prefix.drive_c / "stand_in_holds", prefix.drive_c / "stand_in_release"
    process = prefix.start(program, *args, prefix.windows_path(held), prefix.windows_path(release))
    try:
        proc.wait_for(held.exists, timeout=30, what=f"{program.name} holding {args[-1]}")
        yield
    finally:
        release.write_text("")
        prefix.finish(process)


# A component installer: installs a copy of itself and a file into the folder
# it is given; asked to uninstall, it notes its command line beside the
# installation's folder (it is not waited for).
COMPONENT_INSTALLER = r"""
#include <windows.h>
#include <wchar.h>
static void note(const wchar_t* path, const wchar_t* text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  WriteFile(file, text, wcslen(text) * sizeof(wchar_t), &written, NULL);
  CloseHandle(file);
}
int wmain(int argc, wchar_t** argv) {
  const wchar_t* folder = NULL;
  int uninstall = 0;
  for (int i = 1; i < argc; ++i) {
    if (!wcsncmp(argv[i], L"--installfolder=", 16)) folder = argv[i] + 16;
    if (!wcscmp(argv[i], L"--uninstall")) uninstall = 1;
  }
  if (uninstall) {
    note(L"C:\\widget_uninstalled.txt", GetCommandLineW());
    return 0;
  }
  if (!folder || (!CreateDirectoryW(folder, NULL) && GetLastError() != ERROR_ALREADY_EXISTS))
    return 2;
  wchar_t self[MAX_PATH], copy[MAX_PATH], marker[MAX_PATH];
  GetModuleFileNameW(NULL, self, MAX_PATH);
  swprintf(copy, MAX_PATH, L"%ls\\widget_setup.exe", folder);
  swprintf(marker, MAX_PATH, L"%ls\\widget.txt", folder);
  if (!CopyFileW(self, copy, FALSE)) return 3;
  note(marker, GetCommandLineW());
  return 0;
}
"""


# Stands in for the web browser: writes the address it was asked to open.
_BROWSER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE file = CreateFileW(L"C:\\opened.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  if (argc > 1) WriteFile(file, argv[1], lstrlenW(argv[1]) * 2, &written, NULL);
  CloseHandle(file);
  return 0;
}
"""


def install_browser(prefix, display, schemes=("https",)):
    """Makes the stand-in browser the handler of |schemes|."""
    mingw.build(_BROWSER, prefix.drive_c / "browser.exe", flags=["-municode"])
    for scheme in schemes:
        # On the display too: the first program of a prefix makes its
        # desktop, and one made without the display would keep every later
        # window off it.
        result = prefix.run("reg", "add", rf"HKCR\{scheme}\shell\open\command", "/ve", "/d",
                            r'"C:\browser.exe" "%1"', "/f", env=display.env)
        assert result.returncode == 0, str(result)


def opened_address(prefix):
    opened = prefix.drive_c / "opened.txt"
    return opened.read_bytes().decode("utf-16-le") if opened.exists() else None
