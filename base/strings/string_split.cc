#include "base/strings/string_split.h"

#include "base/strings/string_util.h"

namespace base {
namespace {

std::string_view Trim(std::string_view text) { return TrimWhitespaceASCII(text); }
std::wstring_view Trim(std::wstring_view text) { return TrimWhitespace(text); }

template <typename Str, typename View>
std::vector<Str> SplitImpl(View text, View separators, WhitespaceHandling whitespace,
                           SplitResult result) {
  std::vector<Str> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of(separators, start);
    View piece = text.substr(start, end == View::npos ? View::npos : end - start);
    if (whitespace == WhitespaceHandling::kTrim) piece = Trim(piece);
    if (result == SplitResult::kAll || !piece.empty()) pieces.emplace_back(piece);
    if (end == View::npos) break;
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::vector<std::string> SplitString(std::string_view text, std::string_view separators,
                                     WhitespaceHandling whitespace, SplitResult result) {
  return SplitImpl<std::string>(text, separators, whitespace, result);
}
std::vector<std::wstring> SplitString(std::wstring_view text, std::wstring_view separators,
                                      WhitespaceHandling whitespace, SplitResult result) {
  return SplitImpl<std::wstring>(text, separators, whitespace, result);
}

}  // namespace base
