#include "base/win/windows_error_text.h"

#include <string_view>

#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"

namespace base::win {
namespace {

constexpr DWORD kEnglishLanguageId = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr size_t kErrorTextBufferLength = 256;

// System texts end in a line break and some span several lines, but a log
// line stays one line. Whitespace runs become one blank; runs that hold a
// line break, and the runs at both ends, disappear.
std::string CollapseWhitespace(std::string_view text) {
  std::string result;
  bool in_whitespace = true;
  bool run_removed = true;
  for (char c : text) {
    if (std::string_view(base::kWhitespaceASCII).find(c) == std::string_view::npos) {
      in_whitespace = false;
      run_removed = false;
      result.push_back(c);
      continue;
    }
    if (!in_whitespace) {
      in_whitespace = true;
      result.push_back(' ');
    }
    if (!run_removed && (c == '\n' || c == '\r')) {
      run_removed = true;
      result.pop_back();
    }
  }
  if (in_whitespace && !run_removed) result.pop_back();
  return result;
}

// The internet libraries keep the texts of their own errors, which the
// system reserves this range for.
constexpr DWORD kInternetErrorFirst = 12000;
constexpr DWORD kInternetErrorLast = 12999;

// The text of an internet error from whichever of the libraries this
// process has loaded already; none is loaded for it. 0 when neither knows
// the error.
DWORD FormatInternetError(DWORD error, char* buffer, DWORD size) {
  if (error < kInternetErrorFirst || error > kInternetErrorLast) return 0;
  for (const wchar_t* name : {L"wininet.dll", L"winhttp.dll"}) {
    HMODULE library = ::GetModuleHandleW(name);
    if (!library) continue;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, library,
                         error, kEnglishLanguageId, buffer, size, nullptr);
    if (length != 0) return length;
  }
  return 0;
}

}  // namespace

std::string GetWindowsErrorText(DWORD error) {
  char buffer[kErrorTextBufferLength] = {};
  DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       kEnglishLanguageId, buffer, std::size(buffer), nullptr);
  if (length == 0) {
    const DWORD lookup_error = ::GetLastError();
    length = FormatInternetError(error, buffer, std::size(buffer));
    if (length == 0) {
      return base::StringPrintf("Error (0x%lX) while retrieving error. (0x%lX)", lookup_error,
                                error);
    }
  }
  return CollapseWhitespace(std::string_view(buffer, length)) +
         base::StringPrintf(" (0x%lX)", error);
}

}  // namespace base::win
