// Wide texts joined at compile time: a constant built from named pieces is
// still one constant with static storage, so that tables of pointers can
// refer to it as they would to a literal. Constant; any thread.
#ifndef BASE_STRINGS_WIDE_LITERAL_H_
#define BASE_STRINGS_WIDE_LITERAL_H_

#include <algorithm>
#include <cstddef>

#include "base/strings/string_util.h"

namespace base {

// A NUL-terminated wide text of N characters, the NUL included. Also usable
// as a template argument: WideLiteral(L"text").
template <size_t N>
struct WideLiteral {
  constexpr WideLiteral() = default;
  constexpr WideLiteral(const wchar_t (&text)[N]) { std::copy_n(text, N, chars); }

  wchar_t chars[N] = {};
};

// |parts| one after another, each without its NUL, and one NUL at the end.
template <size_t... N>
constexpr WideLiteral<(N + ...) - sizeof...(N) + 1> JoinWideLiterals(
    const wchar_t (&... parts)[N]) {
  WideLiteral<(N + ...) - sizeof...(N) + 1> joined;
  wchar_t* end = joined.chars;
  ((end = std::copy_n(parts, N - 1, end)), ...);
  return joined;
}

// |text| with its first character in ASCII upper case.
template <size_t N>
constexpr WideLiteral<N> CapitalizeFirstASCII(const wchar_t (&text)[N]) {
  WideLiteral<N> capitalized(text);
  capitalized.chars[0] = ToUpperASCII(capitalized.chars[0]);
  return capitalized;
}

}  // namespace base

#endif  // BASE_STRINGS_WIDE_LITERAL_H_
