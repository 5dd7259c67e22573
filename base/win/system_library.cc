#include "base/win/system_library.h"

namespace base::win {

HMODULE LoadSystemLibrary(const wchar_t* name) {
  // Loading a library that is already loaded only counts a reference, which
  // is never given back: its functions are kept for the life of the process.
  HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A Windows 7 without the update that brought the flag refuses it; the
  // usual search order is then what binding at load time would have used.
  if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER) module = ::LoadLibraryW(name);
  return module;
}

}  // namespace base::win
