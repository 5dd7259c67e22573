// Functions of system libraries looked up on their first call instead of
// bound when the program is loaded. A library bound at load time is loaded,
// and its start-up code run, in every process of the program; some (the
// common controls, which register their window classes and start the theme
// engine) cost every process a noticeable part of its start although only
// one kind of process calls them. Any thread.
#ifndef BASE_WIN_SYSTEM_LIBRARY_H_
#define BASE_WIN_SYSTEM_LIBRARY_H_

#include <windows.h>

namespace base::win {

// The library of that name from the system folder (or the side-by-side
// version the program's manifest asks for), loaded on first use and kept for
// the life of the process; null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The export |name| of the system library |library| as a |Function|
// pointer; null when either is missing. Callers keep the answer (in a
// function-local static) rather than ask for every call.
template <typename Function>
Function GetSystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace base::win

#endif  // BASE_WIN_SYSTEM_LIBRARY_H_
