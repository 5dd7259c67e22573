// The host executable. It carries its installer library as a resource
// (setupcore.dll; legacysetup.dll in the host for older Windows, which is
// built from this same file with HOST_LIBRARY_NAME set), writes it to the
// user's temporary folder under a name that depends on its content, and
// loads it from there by full path.
//
// Nothing else may end up loaded instead: the DLL search is restricted to
// System32 before anything is loaded, and the file is opened so that nobody
// can write or delete it and compared byte for byte with the resource before
// LoadLibrary runs; the handle stays open until the process ends. A file of
// the same name with other content is replaced. Runs of the same build share
// one file, and files of other builds that no process is using are removed.
//
// Without a usable temporary folder there is no library to say why, so the
// host says it: the installer's result "no temporary folder" as the exit
// code, and its message unless the run is silent.
#include <windows.h>

#include "desktop/windows/l10n_handler/string_ids.h"
#include "host/host_resources.h"

namespace {

constexpr wchar_t kFolderName[] = L"Tarna Installer";
#ifndef HOST_LIBRARY_NAME
#define HOST_LIBRARY_NAME L"setupcore"
#endif
constexpr wchar_t kFilePrefix[] = HOST_LIBRARY_NAME L"_";
// The installer's exit code for "no temporary folder": 100 + its result.
constexpr int kExitNoTempFolder = 116;
constexpr int kExitFailed = 1;
constexpr wchar_t kSilentSwitch[] = L"silent";
// For a host without the installer's texts.
constexpr wchar_t kFallbackTitle[] = L"Tarna Installer";
constexpr wchar_t kFallbackMessage[] = L"An error occurred while attempting to install Tarna!";
constexpr int kOpenAttempts = 40;
constexpr DWORD kOpenRetryMs = 50;

struct Bytes {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (!set_default || !set_default(LOAD_LIBRARY_SEARCH_SYSTEM32))
    SetDllDirectoryW(L"");  // At least take the current folder out of the search.
}

Bytes EmbeddedLibrary() {
  Bytes bytes;
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_INSTALLER_LIBRARY), RT_RCDATA);
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  if (loaded) {
    bytes.data = static_cast<const BYTE*>(LockResource(loaded));
    bytes.size = SizeofResource(nullptr, resource);
  }
  return bytes;
}

// FNV-1a over the content, only to give each build its own file name; what
// is loaded is checked byte for byte.
unsigned long long ContentTag(Bytes bytes) {
  unsigned long long hash = 1469598103934665603ull;
  for (DWORD i = 0; i < bytes.size; ++i) {
    hash ^= bytes.data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

void AppendHex(wchar_t* out, unsigned long long value) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xf];
  *out = L'\0';
}

// The folder under the temporary folder, made when missing, and the
// library's file in it. False when the temporary folder is missing, is not a
// folder, or is so long that the installer's files below it would not fit
// (the 40 characters are the longest name the installer gives below its
// folder itself).
bool BuildPaths(Bytes bytes, wchar_t* folder, wchar_t* file) {
  DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length + lstrlenW(kFolderName) + 40 >= MAX_PATH) return false;
  const DWORD temp_attributes = GetFileAttributesW(folder);
  if (temp_attributes == INVALID_FILE_ATTRIBUTES || !(temp_attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  lstrcatW(folder, kFolderName);
  CreateDirectoryW(folder, nullptr);
  const DWORD attributes = GetFileAttributesW(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  lstrcpyW(file, folder);
  lstrcatW(file, L"\\");
  lstrcatW(file, kFilePrefix);
  AppendHex(file + lstrlenW(file), ContentTag(bytes) ^ bytes.size);
  lstrcatW(file, L".dll");
  return true;
}

// Opens |path| so that nobody can change or delete it while we hold it, and
// checks that it holds exactly |bytes|.
HANDLE OpenIfIdentical(const wchar_t* path, Bytes bytes, bool* differs) {
  *differs = false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  LARGE_INTEGER size;
  bool same = GetFileSizeEx(file, &size) && size.QuadPart == bytes.size;
  BYTE buffer[64 * 1024];
  for (DWORD offset = 0; same && offset < bytes.size;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof(buffer), &read, nullptr) || read == 0) {
      same = false;
      break;
    }
    same = read <= bytes.size - offset && memcmp(buffer, bytes.data + offset, read) == 0;
    offset += read;
  }
  if (!same) {
    CloseHandle(file);
    *differs = true;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool WriteNew(const wchar_t* path, Bytes bytes) {
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data, bytes.size, &written, nullptr) && written == bytes.size;
  CloseHandle(file);
  if (!ok) DeleteFileW(path);
  return ok;
}

// Returns an open, verified handle to the library file, or INVALID_HANDLE_VALUE.
HANDLE PlaceLibrary(const wchar_t* path, Bytes bytes) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool differs = false;
    HANDLE file = OpenIfIdentical(path, bytes, &differs);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (differs)
      DeleteFileW(path);  // Not ours, or a torn write: replace it.
    else if (GetLastError() == ERROR_FILE_NOT_FOUND)
      WriteNew(path, bytes);
    else
      Sleep(kOpenRetryMs);  // Another run of this build is writing it.
  }
  return INVALID_HANDLE_VALUE;
}

void RemoveOtherBuilds(const wchar_t* folder, const wchar_t* keep) {
  wchar_t pattern[MAX_PATH];
  lstrcpyW(pattern, folder);
  lstrcatW(pattern, L"\\");
  lstrcatW(pattern, kFilePrefix);
  lstrcatW(pattern, L"*.dll");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    wchar_t path[MAX_PATH];
    lstrcpyW(path, folder);
    lstrcatW(path, L"\\");
    if (lstrlenW(path) + lstrlenW(found.cFileName) >= MAX_PATH) continue;
    lstrcatW(path, found.cFileName);
    if (lstrcmpiW(path, keep) != 0)
      DeleteFileW(path);  // Fails, harmlessly, while another process uses it.
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// Whether the command line has the switch --silent (or -silent, /silent,
// --silent=...), read as the installer reads switches.
bool IsSilentRun() {
  const wchar_t* text = GetCommandLineW();
  bool first = true;
  while (*text) {
    while (*text == L' ' || *text == L'\t') ++text;
    if (!*text) break;
    wchar_t token[64];
    int length = 0;
    bool quoted = false;
    for (; *text && (quoted || (*text != L' ' && *text != L'\t')); ++text) {
      if (*text == L'"') {
        quoted = !quoted;
      } else if (length + 1 < static_cast<int>(sizeof(token) / sizeof(token[0]))) {
        token[length++] = *text;
      }
    }
    token[length] = L'\0';
    if (first) {  // The program's own name.
      first = false;
      continue;
    }
    wchar_t* name = token;
    if (name[0] == L'-' && name[1] == L'-')
      name += 2;
    else if (name[0] == L'-' || name[0] == L'/')
      name += 1;
    else
      continue;
    wchar_t* value = name;
    while (*value && *value != L'=') ++value;
    *value = L'\0';
    if (lstrcmpiW(name, kSilentSwitch) == 0) return true;
  }
  return false;
}

int ReportNoTempFolder() {
  if (!IsSilentRun()) {
    wchar_t title[128];
    wchar_t message[512];
    if (!LoadStringW(nullptr, IDS_INSTALLER_TITLE, title, 128)) lstrcpyW(title, kFallbackTitle);
    if (!LoadStringW(nullptr, IDS_INSTALL_ERROR, message, 512)) lstrcpyW(message, kFallbackMessage);
    MessageBoxW(nullptr, message, title, MB_OK | MB_ICONERROR);
  }
  return kExitNoTempFolder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  RestrictLibrarySearch();
  Bytes bytes = EmbeddedLibrary();
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  if (!bytes.data) return kExitFailed;
  if (!BuildPaths(bytes, folder, path)) return ReportNoTempFolder();
  HANDLE pinned = PlaceLibrary(path, bytes);
  if (pinned == INVALID_HANDLE_VALUE) return kExitFailed;
  HMODULE library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return kExitFailed;
  RemoveOtherBuilds(folder, path);
  using RunInstallerFn = int (*)();
  auto run = reinterpret_cast<RunInstallerFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "RunInstaller")));
  if (!run) return kExitFailed;
  int result = run();
  // The library stays loaded and the file pinned until the process ends.
  return result;
}
