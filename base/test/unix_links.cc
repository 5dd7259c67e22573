/*
 * Finds Wine's two path-conversion functions in kernel32 and uses them to run /bin/ln and /bin/rm
 * on Unix paths. Link and Unlink build their arguments with Quoted and hand Run a test based on
 * IsName, so success is read from the folder listing and not from the tool's exit code. Outside
 * Wine the pointers are null, so available() must be asked before Run or Quoted.
 */
#include "base/test/unix_links.h"

#include <windows.h>

#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"

namespace base::test {
namespace {

constexpr int kWaitMs = 10000;
constexpr int kPollMs = 20;

}  // namespace

UnixTools::UnixTools() {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  to_unix_ = reinterpret_cast<ToUnix>(::GetProcAddress(kernel32, "wine_get_unix_file_name"));
  to_dos_ = reinterpret_cast<ToDos>(::GetProcAddress(kernel32, "wine_get_dos_file_name"));
}

bool UnixTools::Run(const char* tool, const std::wstring& args,
                    const std::function<bool()>& done) const {
  wchar_t* dos = to_dos_((std::string("/bin/") + tool).c_str());
  if (!dos) return false;
  std::wstring program = dos;
  ::HeapFree(::GetProcessHeap(), 0, dos);
  // The first word becomes the tool's own name. CreateProcessW may write to this buffer, so it has
  // to be a modifiable string.
  std::wstring command = UTF8ToWide(tool) + L" " + args;
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
    return false;
  }
  win::ScopedHandle process(info.hProcess), thread(info.hThread);
  // Up to 500 checks, 20 ms apart, make about 10 seconds.
  for (int waited_ms = 0; waited_ms < kWaitMs; waited_ms += kPollMs) {
    if (done()) return true;
    ::Sleep(kPollMs);
  }
  return false;
}

std::wstring UnixTools::Quoted(const FilePath& path) const {
  // Only the parent is converted, so the last name is neither required to exist nor followed if it
  // is a link.
  char* dir = to_unix_(path.DirName().value().c_str());
  std::wstring result = dir ? UTF8ToWide(dir) : std::wstring();
  ::HeapFree(::GetProcessHeap(), 0, dir);
  return L"\"" + result + L"/" + path.BaseName().value() + L"\"";
}

bool UnixTools::Link(const FilePath& target, const FilePath& link) const {
  return Run("ln", L"-s " + Quoted(target) + L" " + Quoted(link), [&] { return IsName(link); });
}

bool UnixTools::Unlink(const FilePath& link) const {
  return Run("rm", L"-f " + Quoted(link), [&] { return !IsName(link); });
}

bool UnixTools::IsName(const FilePath& link) const {
  WIN32_FIND_DATAW data;
  win::ScopedFindHandle find(::FindFirstFileExW(link.DirName().Append(L"*").value().c_str(),
                                                FindExInfoBasic, &data, FindExSearchNameMatch,
                                                nullptr, 0));
  if (!find.is_valid()) return false;
  do {
    if (FilePath::CompareEqualIgnoreCase(data.cFileName, link.BaseName().value())) return true;
  } while (::FindNextFileW(find.get(), &data));
  return false;
}

}  // namespace base::test
