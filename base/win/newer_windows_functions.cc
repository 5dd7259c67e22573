#include "base/win/newer_windows_functions.h"

#include <atomic>

#include "base/win/system_library.h"

namespace base::win {
namespace {

// The Windows function |name| of |library| (its type taken from the
// system's declaration, which names nothing for the linker), looked up once.
#define LOOK_UP(library, name) \
  static const auto function = GetSystemFunction<decltype(&::name)>(library, #name)

constexpr wchar_t kKernel32[] = L"kernel32.dll";
constexpr wchar_t kAdvapi32[] = L"advapi32.dll";
constexpr wchar_t kShell32[] = L"shell32.dll";
constexpr wchar_t kShlwapi[] = L"shlwapi.dll";

BOOL Missing() {
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

wchar_t UpperCase(wchar_t character) {
  // CharUpperW takes a single character in the low word of its argument.
  return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
      ::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(character)))));
}

int Length(LPCWCH text, int length) { return length >= 0 ? length : lstrlenW(text); }

// The widened tick count of the fallback: the high half counts the times the
// low half was seen to wrap.
ULONGLONG WidenedTickCount() {
  static std::atomic<ULONGLONG> last{0};
  ULONGLONG previous = last.load();
  for (;;) {
    const DWORD now = ::GetTickCount();
    ULONGLONG widened = (previous & ~0xFFFFFFFFull) | now;
    if (widened < previous) widened += 0x100000000ull;
    if (last.compare_exchange_weak(previous, widened)) return widened;
  }
}

}  // namespace

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
  LOOK_UP(kKernel32, CancelIoEx);
  return function ? function(file, overlapped) : ::CancelIo(file);
}

int CompareStringOrdinalByCharacters(LPCWCH first, int first_length, LPCWCH second,
                                     int second_length, BOOL ignore_case) {
  first_length = Length(first, first_length);
  second_length = Length(second, second_length);
  for (int i = 0; i < first_length && i < second_length; ++i) {
    const wchar_t a = ignore_case ? UpperCase(first[i]) : first[i];
    const wchar_t b = ignore_case ? UpperCase(second[i]) : second[i];
    if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (first_length == second_length) return CSTR_EQUAL;
  return first_length < second_length ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

int CompareStringOrdinal(LPCWCH first, int first_length, LPCWCH second, int second_length,
                         BOOL ignore_case) {
  LOOK_UP(kKernel32, CompareStringOrdinal);
  if (function) return function(first, first_length, second, second_length, ignore_case);
  return CompareStringOrdinalByCharacters(first, first_length, second, second_length, ignore_case);
}

ULONGLONG GetTickCount64() {
  // The thread library's waits come here (below), so this takes no lock of
  // its own, as a guarded static would: the answer is kept in atomics, and
  // two threads that look it up at once find the same.
  using Function = decltype(&::GetTickCount64);
  static std::atomic<Function> function{nullptr};
  static std::atomic<bool> looked_up{false};
  if (!looked_up.load(std::memory_order_acquire)) {
    function.store(reinterpret_cast<Function>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(kKernel32), "GetTickCount64"))));
    looked_up.store(true, std::memory_order_release);
  }
  const Function system = function.load();
  return system ? system() : WidenedTickCount();
}

LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR sub_key, REGSAM view, DWORD reserved) {
  LOOK_UP(kAdvapi32, RegDeleteKeyExW);
  return function ? function(key, sub_key, view, reserved) : ::RegDeleteKeyW(key, sub_key);
}

HRESULT PathMatchSpecExW(LPCWSTR file, LPCWSTR spec, DWORD flags) {
  LOOK_UP(kShlwapi, PathMatchSpecExW);
  if (function) return function(file, spec, flags);
  if (wcschr(spec, L';')) return S_FALSE;
  return ::PathMatchSpecW(file, spec) ? S_OK : S_FALSE;
}

HANDLE FindFirstFileWithoutShortNames(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  HANDLE find = ::FindFirstFileExW(pattern, FindExInfoBasic, data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_INVALID_PARAMETER) return find;
  return ::FindFirstFileExW(pattern, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
}

BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags,
                                       PSIZE_T size) {
  LOOK_UP(kKernel32, InitializeProcThreadAttributeList);
  return function ? function(list, count, flags, size) : Missing();
}

BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                               PVOID value, SIZE_T size, PVOID previous_value,
                               PSIZE_T return_size) {
  LOOK_UP(kKernel32, UpdateProcThreadAttribute);
  return function ? function(list, flags, attribute, value, size, previous_value, return_size)
                  : Missing();
}

VOID DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list) {
  // A list exists only where the system could make one.
  LOOK_UP(kKernel32, DeleteProcThreadAttributeList);
  if (function) function(list);
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                  DWORD size) {
  LOOK_UP(kKernel32, GetFileInformationByHandleEx);
  return function ? function(file, kind, info, size) : Missing();
}

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                DWORD size) {
  LOOK_UP(kKernel32, SetFileInformationByHandle);
  return function ? function(file, kind, info, size) : Missing();
}

DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD length, DWORD flags) {
  LOOK_UP(kKernel32, GetFinalPathNameByHandleW);
  return function ? function(file, path, length, flags) : Missing();
}

BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG client_process_id) {
  LOOK_UP(kKernel32, GetNamedPipeClientProcessId);
  return function ? function(pipe, client_process_id) : Missing();
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name, PDWORD size) {
  LOOK_UP(kKernel32, QueryFullProcessImageNameW);
  return function ? function(process, flags, name, size) : Missing();
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  LOOK_UP(kShell32, SHGetKnownFolderPath);
  if (function) return function(id, flags, token, path);
  *path = nullptr;
  return E_NOTIMPL;
}

HRESULT SHOpenWithDialog(HWND parent, const OPENASINFO* info) {
  LOOK_UP(kShell32, SHOpenWithDialog);
  return function ? function(parent, info) : E_NOTIMPL;
}

#undef LOOK_UP

}  // namespace base::win

// The C++ library's threads (winpthreads) import GetTickCount64 for their
// timed waits, which would keep the library from loading on Windows XP. Its
// import slot is defined here instead, so that they call the function above.
namespace {
ULONGLONG WINAPI TickCountForThreadLibrary() { return base::win::GetTickCount64(); }
}  // namespace
extern "C" ULONGLONG(WINAPI* const thread_library_tick_count)() __asm__("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const thread_library_tick_count)() = &TickCountForThreadLibrary;
