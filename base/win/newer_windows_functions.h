// The Windows functions newer than Windows XP SP3 that the installer calls,
// each looked up by name on its first call instead of bound when the library
// is loaded. A library that imports a function the system lacks is refused by
// the loader before any of its code runs, so the installer could not even say
// that it does not support the system. Each function here has the name and
// the signature of the Windows one; where the system lacks it, it falls back
// on what XP offers or fails as noted. Any thread.
//
// Call these, never the Windows functions of the same names: the import-table
// test of the suite names any such function that the built libraries import.
#ifndef BASE_WIN_NEWER_WINDOWS_FUNCTIONS_H_
#define BASE_WIN_NEWER_WINDOWS_FUNCTIONS_H_

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

namespace base::win {

// Fallback: CancelIo, which cancels the calling thread's own requests on the
// handle; every caller cancels a request it has just issued itself.
BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped);

// Fallback: the same ordinal comparison, one character at a time with the
// system's upper-case table when |ignore_case| is set.
int CompareStringOrdinal(LPCWCH first, int first_length, LPCWCH second, int second_length,
                         BOOL ignore_case);
// The comparison of the fallback above, for its test.
int CompareStringOrdinalByCharacters(LPCWCH first, int first_length, LPCWCH second,
                                     int second_length, BOOL ignore_case);

// Fallback: GetTickCount, widened by counting its wrap-arounds; correct as long
// as it is asked at least once every 49 days.
ULONGLONG GetTickCount64();

// Fallback: RegDeleteKeyW, which on 32-bit Windows XP deletes from its only view.
LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR sub_key, REGSAM view, DWORD reserved);

// Fallback: PathMatchSpecW, for a pattern without ';' (which it would take as
// a list); a pattern with one matches nothing.
HRESULT PathMatchSpecExW(LPCWSTR file, LPCWSTR spec, DWORD flags);

// FindFirstFileExW of |pattern| without short names, and with large fetches
// where the system offers them; Windows XP and Vista, which refuse both
// (they came with Windows 7), are asked the plain way.
HANDLE FindFirstFileWithoutShortNames(LPCWSTR pattern, LPWIN32_FIND_DATAW data);

// These fail where the system lacks them: FALSE or zero with the last error
// ERROR_PROC_NOT_FOUND, or the result E_NOTIMPL.
BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags,
                                       PSIZE_T size);
BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                               PVOID value, SIZE_T size, PVOID previous_value, PSIZE_T return_size);
VOID DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list);
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                  DWORD size);
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                DWORD size);
DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD length, DWORD flags);
BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG client_process_id);
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
HRESULT SHOpenWithDialog(HWND parent, const OPENASINFO* info);

}  // namespace base::win

#endif  // BASE_WIN_NEWER_WINDOWS_FUNCTIONS_H_
