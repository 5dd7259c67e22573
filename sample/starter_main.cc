// The sample starter, which lies in the installation folder: it runs the
// newest installed version's tarna.exe with the arguments it was given, or,
// with /uninstall, that version's setup.exe --uninstall with the switches
// that follow /uninstall, and returns what the uninstaller returned.
#include <windows.h>

// After windows.h, which it needs.
#include <shlwapi.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kUninstallArgument[] = L"/uninstall";

// Dotted decimal numbers, with an optional "_N" that a repeated install of
// the same version adds.
bool ParseVersion(const std::wstring& name, std::vector<unsigned long>* parts) {
  parts->clear();
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of(L"._", start);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring piece = name.substr(start, end - start);
    if (piece.empty() || piece.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    parts->push_back(std::wcstoul(piece.c_str(), nullptr, 10));
    start = end + 1;
  }
  return parts->size() >= 4;
}

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return std::wstring();
  ::PathRemoveFileSpecW(path);
  return path;
}

// The version folder with the highest version that holds |program|.
std::wstring NewestVersionFolder(const std::wstring& folder, const wchar_t* program) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring best;
  std::vector<unsigned long> best_version, version;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::wstring candidate = folder + L"\\" + data.cFileName;
    if (!ParseVersion(data.cFileName, &version)) continue;
    if (::GetFileAttributesW((candidate + L"\\" + program).c_str()) == INVALID_FILE_ATTRIBUTES)
      continue;
    if (best.empty() || version > best_version) {
      best = candidate;
      best_version = version;
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return best;
}

// Everything after the program's own name on the command line, as typed.
std::wstring ArgumentsText() {
  const wchar_t* text = ::PathGetArgsW(::GetCommandLineW());
  return text ? text : L"";
}

// /uninstall as the first argument, alone or followed by others.
bool IsUninstall(const std::wstring& arguments) {
  const size_t length = std::size(kUninstallArgument) - 1;
  return arguments.compare(0, length, kUninstallArgument) == 0 &&
         (arguments.size() == length || arguments[length] == L' ');
}

int Run(const std::wstring& program, const std::wstring& arguments, bool wait) {
  std::wstring command_line = L"\"" + program + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return 1;
  }
  DWORD exit_code = 0;
  if (wait) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &exit_code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring folder = OwnFolder();
  const std::wstring arguments = ArgumentsText();
  if (IsUninstall(arguments)) {
    const std::wstring version = NewestVersionFolder(folder, L"setup.exe");
    if (version.empty()) return 1;
    // What follows /uninstall (--silent for an unattended removal) goes to
    // the uninstaller as typed.
    const std::wstring rest = arguments.substr(std::size(kUninstallArgument) - 1);
    return Run(version + L"\\setup.exe", L"--uninstall" + rest, /*wait=*/true);
  }
  const std::wstring version = NewestVersionFolder(folder, L"tarna.exe");
  if (version.empty()) return 1;
  return Run(version + L"\\tarna.exe", arguments, /*wait=*/false);
}
