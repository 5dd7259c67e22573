#include "base/strings/stringprintf.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace base {

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
  va_end(args);
  return result;
}

std::wstring StringPrintf(const wchar_t* format, ...) {
  // _vscwprintf gives the length that the MSVC runtime will produce.
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int size = _vscwprintf(format, copy);
  va_end(copy);
  std::wstring result(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
  if (size > 0) _vsnwprintf(result.data(), result.size(), format, args);
  va_end(args);
  return result;
}

}  // namespace base
