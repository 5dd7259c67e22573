"""Roots that a test makes at run time, and prefixes that trust them."""

import os

from . import mingw, paths

# Adds the DER certificate named on its command line to the machine's Root
# store.
_ADD_ROOT = r"""
#include <windows.h>
#include <wincrypt.h>
int wmain(int argc, wchar_t** argv) {
  static BYTE data[65536];
  DWORD size = 0;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE || !ReadFile(file, data, sizeof(data), &size, NULL)) return 2;
  CloseHandle(file);
  return CertAddEncodedCertificateToSystemStoreW(L"Root", data, size) ? 0 : 1;
}
"""


def add_root_tool():
    """The program that adds a root, built once per machine. Workers that
    build it at the same time each write their own copy and rename it."""
    tool = paths.CACHE / "add_root.exe"
    if not tool.exists():
        own = tool.with_name(f"add_root.{os.getpid()}.exe")
        mingw.build(_ADD_ROOT, own, flags=["-municode", "-lcrypt32"])
        os.replace(own, tool)
    return tool


def trust_root(prefix, root_der):
    """Makes |prefix| trust the DER certificate |root_der| as a root."""
    result = prefix.run(add_root_tool(), prefix.windows_path(root_der))
    assert result.returncode == 0, str(result)
