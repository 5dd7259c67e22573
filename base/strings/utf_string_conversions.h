// Conversions between the UTF-8 text of logs, JSON and messages and the UTF-16
// text of Windows. Invalid sequences become U+FFFD rather than failing, so a
// damaged name still shows up in a log.
#ifndef BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSIONS_H_

#include <string>
#include <string_view>

namespace base {

std::wstring UTF8ToWide(std::string_view utf8);
std::string WideToUTF8(std::wstring_view wide);

// For text known to be ASCII (switch names, tags); other characters are
// replaced by '?' in ASCII output.
std::wstring ASCIIToWide(std::string_view ascii);
std::string WideToASCII(std::wstring_view wide);
bool IsStringASCII(std::wstring_view text);
bool IsStringASCII(std::string_view text);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
