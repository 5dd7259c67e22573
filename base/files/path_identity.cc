/*
 * Turns a path into a comparison key by a chain of steps run from the inside out: absolute path,
 * separators collapsed, long names put in, case folded. Separators are collapsed first because the
 * long-name step walks back over '\' alone. A step that fails passes on the text it was given, so
 * a path the system cannot resolve still gets a key.
 */
#include "base/files/path_identity.h"

#include <windows.h>

#include <string_view>

#include "base/files/file_util.h"

namespace base {
namespace {

// "\\server\share\x" and "\\?\C:\x" keep the two separators they begin with.
std::wstring CollapseSeparators(std::wstring_view text) {
  const size_t prefix =
      text.size() >= 2 && FilePath::IsSeparator(text[0]) && FilePath::IsSeparator(text[1]) ? 2 : 0;
  std::wstring collapsed(prefix, L'\\');
  for (wchar_t c : text.substr(prefix)) {
    if (!FilePath::IsSeparator(c)) {
      collapsed += c;
    } else if (collapsed.empty() || collapsed.back() != L'\\') {
      collapsed += L'\\';
    }
  }
  while (collapsed.size() > prefix && collapsed.back() == L'\\') collapsed.pop_back();
  return collapsed;
}

std::wstring LongPathName(const std::wstring& path) {
  // The size returned for a null buffer counts the terminating null, the length returned by the
  // second call does not. A length of |needed| or more therefore means the name grew between the
  // calls.
  const DWORD needed = ::GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return std::wstring();
  std::wstring buffer(needed, L'\0');
  const DWORD length = ::GetLongPathNameW(path.c_str(), buffer.data(), needed);
  if (length == 0 || length >= needed) return std::wstring();
  buffer.resize(length);
  return buffer;
}

// Long names reach as far as the path exists; the rest has no short name yet.
std::wstring WithLongNames(const std::wstring& full) {
  // Below "C:\" (3 units) there is no component left to expand.
  constexpr size_t kShortestRoot = 3;
  for (size_t end = full.size(); end > kShortestRoot;) {
    // For "C:\LONGFO~1\New" without "New", the whole text fails, |end| drops from 15 to 11, and
    // "\New" is put back behind the expanded head.
    if (std::wstring head = LongPathName(full.substr(0, end)); !head.empty())
      return CollapseSeparators(head + full.substr(end));
    end = full.rfind(L'\\', end - 1);
    if (end == std::wstring::npos) break;
  }
  return full;
}

std::wstring FoldCase(std::wstring text) {
  if (text.empty()) return text;
  const int length = static_cast<int>(text.size());
  std::wstring folded(text.size(), L'\0');
  if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), length, folded.data(),
                     length) != length) {
    return text;
  }
  return folded;
}

}  // namespace

std::wstring PathIdentity(const FilePath& path) {
  const FilePath full = MakeAbsoluteFilePath(path);
  return FoldCase(WithLongNames(CollapseSeparators(full.empty() ? path.value() : full.value())));
}

}  // namespace base
