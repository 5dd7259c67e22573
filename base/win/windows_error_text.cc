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

}  // namespace

std::string GetWindowsErrorText(DWORD error) {
  char buffer[kErrorTextBufferLength] = {};
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       kEnglishLanguageId, buffer, std::size(buffer), nullptr);
  if (length == 0) {
    return base::StringPrintf("Error (0x%lX) while retrieving error. (0x%lX)", ::GetLastError(),
                              error);
  }
  return CollapseWhitespace(std::string_view(buffer, length)) +
         base::StringPrintf(" (0x%lX)", error);
}

}  // namespace base::win
