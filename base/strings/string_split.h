// Splitting text at a separator. Pieces keep their content unless trimming is
// asked for; empty pieces are kept unless dropping is asked for.
#ifndef BASE_STRINGS_STRING_SPLIT_H_
#define BASE_STRINGS_STRING_SPLIT_H_

#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class WhitespaceHandling { kKeep, kTrim };
enum class SplitResult { kAll, kNonEmpty };

std::vector<std::string> SplitString(std::string_view text, std::string_view separators,
                                     WhitespaceHandling whitespace, SplitResult result);
std::vector<std::wstring> SplitString(std::wstring_view text, std::wstring_view separators,
                                      WhitespaceHandling whitespace, SplitResult result);

}  // namespace base

#endif  // BASE_STRINGS_STRING_SPLIT_H_
