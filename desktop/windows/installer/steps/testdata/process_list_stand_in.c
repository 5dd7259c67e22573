/* Stands in for the system's process list and its filter in tests of the
   cleanup batch file: while a file named "running" lies beside this program,
   it prints a process and succeeds, as a filter that found one; otherwise it
   prints nothing and fails. */
#include <stdio.h>
#include <windows.h>

int wmain(void) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\') --length;
  if (length + 8 >= MAX_PATH) return 2;
  lstrcpyW(path + length, L"running");
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 1;
  printf("setup.exe\n");
  return 0;
}
