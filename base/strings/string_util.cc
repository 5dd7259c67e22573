#include "base/strings/string_util.h"

#include <algorithm>

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

template <typename Str, typename View>
Str LowerImpl(View text) {
  Str result(text);
  for (auto& c : result) c = ToLowerASCII(c);
  return result;
}

template <typename A, typename B>
bool EqualsIgnoreCaseImpl(A a, B b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerASCII(static_cast<wchar_t>(
            static_cast<std::make_unsigned_t<typename A::value_type>>(a[i]))) !=
        ToLowerASCII(
            static_cast<wchar_t>(static_cast<std::make_unsigned_t<typename B::value_type>>(b[i]))))
      return false;
  }
  return true;
}

template <typename View>
View TrimImpl(View text, View chars, bool leading) {
  size_t end = text.find_last_not_of(chars);
  if (end == View::npos) return View();
  size_t begin = leading ? text.find_first_not_of(chars) : 0;
  return text.substr(begin, end + 1 - begin);
}

template <typename Str, typename View>
void ReplaceImpl(Str* text, View find, View with) {
  if (find.empty()) return;
  size_t pos = 0;
  while ((pos = text->find(find, pos)) != Str::npos) {
    text->replace(pos, find.size(), with);
    pos += with.size();
  }
}

template <typename Str, typename View>
Str JoinImpl(const std::vector<Str>& parts, View separator) {
  Str result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result.append(separator);
    result.append(parts[i]);
  }
  return result;
}

}  // namespace

std::string ToLowerASCII(std::string_view text) { return LowerImpl<std::string>(text); }
std::wstring ToLowerASCII(std::wstring_view text) { return LowerImpl<std::wstring>(text); }
std::string ToUpperASCII(std::string_view text) {
  std::string result(text);
  for (auto& c : result) c = ToUpperASCII(c);
  return result;
}

bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  return EqualsIgnoreCaseImpl(a, b);
}
bool EqualsCaseInsensitiveASCII(std::wstring_view a, std::wstring_view b) {
  return EqualsIgnoreCaseImpl(a, b);
}
bool LowerCaseEqualsASCII(std::wstring_view text, std::string_view lower_ascii) {
  return EqualsIgnoreCaseImpl(text, lower_ascii);
}
bool LowerCaseEqualsASCII(std::string_view text, std::string_view lower_ascii) {
  return EqualsIgnoreCaseImpl(text, lower_ascii);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool StartsWithCaseInsensitiveASCII(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsCaseInsensitiveASCII(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimWhitespaceASCII(std::string_view text) {
  return TrimImpl(text, std::string_view(kWhitespaceASCII), true);
}
std::wstring_view TrimWhitespace(std::wstring_view text) {
  return TrimImpl(text, std::wstring_view(kWhitespaceWide), true);
}
std::string_view TrimTrailingWhitespaceASCII(std::string_view text) {
  return TrimImpl(text, std::string_view(kWhitespaceASCII), false);
}

void ReplaceSubstrings(std::wstring* text, std::wstring_view find, std::wstring_view with) {
  ReplaceImpl(text, find, with);
}
void ReplaceSubstrings(std::string* text, std::string_view find, std::string_view with) {
  ReplaceImpl(text, find, with);
}

std::wstring ReplaceStringPlaceholders(std::wstring_view format,
                                       const std::vector<std::wstring>& substitutions) {
  std::wstring result;
  result.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    if (c == L'$' && i + 1 < format.size()) {
      wchar_t next = format[i + 1];
      if (next == L'$') {
        result.push_back(L'$');
        ++i;
        continue;
      }
      if (next >= L'1' && next <= L'9') {
        size_t index = static_cast<size_t>(next - L'1');
        if (index < substitutions.size()) {
          result.append(substitutions[index]);
          ++i;
          continue;
        }
      }
    }
    result.push_back(c);
  }
  return result;
}

std::wstring JoinString(const std::vector<std::wstring>& parts, std::wstring_view separator) {
  return JoinImpl(parts, separator);
}
std::string JoinString(const std::vector<std::string>& parts, std::string_view separator) {
  return JoinImpl(parts, separator);
}

std::string Excerpt(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t cut = max_bytes;
  // Continuation bytes of UTF-8 are 10xxxxxx: back up to the start of the
  // character they belong to.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Excerpt(std::wstring_view text, size_t max_bytes) {
  return Excerpt(WideToUTF8(text), max_bytes);
}

}  // namespace base
