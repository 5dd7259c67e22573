// Small text helpers over std::string and std::wstring. Case rules are ASCII
// only: the installer compares switch names, tags and paths this way, never by
// the user's locale.
#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

template <typename Char>
requires std::is_integral_v<Char>
constexpr Char ToLowerASCII(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}
template <typename Char>
requires std::is_integral_v<Char>
constexpr Char ToUpperASCII(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

std::string ToLowerASCII(std::string_view text);
std::wstring ToLowerASCII(std::wstring_view text);
std::string ToUpperASCII(std::string_view text);

bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b);
bool EqualsCaseInsensitiveASCII(std::wstring_view a, std::wstring_view b);
// True when |text| lower-cased equals |lower_ascii|, which must be lower case.
bool LowerCaseEqualsASCII(std::wstring_view text, std::string_view lower_ascii);
bool LowerCaseEqualsASCII(std::string_view text, std::string_view lower_ascii);

bool StartsWith(std::string_view text, std::string_view prefix);
bool StartsWith(std::wstring_view text, std::wstring_view prefix);
bool EndsWith(std::wstring_view text, std::wstring_view suffix);
bool StartsWithCaseInsensitiveASCII(std::wstring_view text, std::wstring_view prefix);

inline constexpr char kWhitespaceASCII[] = " \t\n\v\f\r";
inline constexpr wchar_t kWhitespaceWide[] = L" \t\n\v\f\r";

std::string_view TrimWhitespaceASCII(std::string_view text);
std::wstring_view TrimWhitespace(std::wstring_view text);
std::string_view TrimTrailingWhitespaceASCII(std::string_view text);

// Replaces every occurrence of |find| in |text| (left to right, no rescan).
void ReplaceSubstrings(std::wstring* text, std::wstring_view find, std::wstring_view with);
void ReplaceSubstrings(std::string* text, std::string_view find, std::string_view with);

// Fills "$1" to "$9" with the substitutions; a "$n" without a substitution
// stays as it is, "$$" becomes "$".
std::wstring ReplaceStringPlaceholders(std::wstring_view format,
                                       const std::vector<std::wstring>& substitutions);

std::wstring JoinString(const std::vector<std::wstring>& parts, std::wstring_view separator);
std::string JoinString(const std::vector<std::string>& parts, std::string_view separator);

// What a log line or a report keeps of text that came from outside, which
// may be of any length: at most |max_bytes| of it, cut at a character
// boundary, with the full length said after it when it was cut.
inline constexpr size_t kExcerptBytes = 512;
std::string Excerpt(std::string_view text, size_t max_bytes = kExcerptBytes);
// The same of UTF-16 text, in UTF-8 (the length said is of the UTF-8 text).
std::string Excerpt(std::wstring_view text, size_t max_bytes = kExcerptBytes);

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
