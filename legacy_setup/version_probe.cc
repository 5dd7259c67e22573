#include "legacy_setup/version_probe.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common_win32/scoped_win32.h"

namespace legacy_setup {
namespace {

constexpr wchar_t kVersionSwitch[] = L"--internal-version";
constexpr DWORD kReadSize = 1024;
constexpr long kRequiredMajor = 2130;
constexpr long kLowestRefusedMinor = 74;

using base::win::ScopedHandle;

// Decimal numbers separated by '.', read as strtol reads them (leading
// space and a minus sign allowed, trailing characters ignored), except that
// a '+' is refused and a first number of 0 means the answer is not a
// version.
std::optional<std::vector<long>> ParseNumbers(std::string_view answer) {
  std::vector<long> numbers;
  size_t start = 0;
  for (;;) {
    size_t dot = answer.find('.', start);
    std::string piece(answer.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!piece.empty() && piece.front() == '+') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(piece.c_str(), &end, 10);
    if (end == piece.c_str() || errno == ERANGE) return std::nullopt;
    if (numbers.empty() && value == 0) return std::nullopt;
    numbers.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() < 2) return std::nullopt;
  return numbers;
}

}  // namespace

std::optional<std::string> ProbeInternalVersion(const std::wstring& installer) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  ScopedHandle read_end;
  ScopedHandle write_end;
  if (!CreatePipe(read_end.Receive(), write_end.Receive(), &inheritable, 0) ||
      !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0))
    return std::nullopt;

  std::wstring command_line = L"\"" + installer + L"\" " + kVersionSwitch;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(installer.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &started))
    return std::nullopt;
  ScopedHandle process(started.hProcess);
  ScopedHandle thread(started.hThread);
  write_end.reset();  // Else the pipe never reports its end.

  std::string answer;
  char buffer[kReadSize];
  DWORD read = 0;
  while (ReadFile(read_end.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
    answer.append(buffer, read);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code) || exit_code != 0) return std::nullopt;
  return answer;
}

bool IsAcceptedVersion(std::string_view answer) {
  std::optional<std::vector<long>> numbers = ParseNumbers(answer);
  return numbers && (*numbers)[0] == kRequiredMajor && (*numbers)[1] > kLowestRefusedMinor;
}

}  // namespace legacy_setup
