// printf-style formatting into std::string / std::wstring.
#ifndef BASE_STRINGS_STRINGPRINTF_H_
#define BASE_STRINGS_STRINGPRINTF_H_

#include <string>

namespace base {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring StringPrintf(const wchar_t* format, ...);

}  // namespace base

#endif  // BASE_STRINGS_STRINGPRINTF_H_
