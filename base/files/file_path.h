// A Windows path as a value: UTF-16 text with the rules of '\' and '/' as
// separators and "X:" drive prefixes. Pure text operations; nothing here
// touches the disk (see file_util.h for that).
#ifndef BASE_FILES_FILE_PATH_H_
#define BASE_FILES_FILE_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace base {

class FilePath {
 public:
  using StringType = std::wstring;
  using CharType = wchar_t;
  static constexpr wchar_t kSeparator = L'\\';
  static constexpr wchar_t kExtensionSeparator = L'.';

  FilePath() = default;
  explicit FilePath(std::wstring_view path) : path_(path) {}

  static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
  static FilePath FromUTF8Unsafe(std::string_view utf8);

  const std::wstring& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  std::string AsUTF8Unsafe() const;

  // The folder that holds this path ("C:\a\b" gives "C:\a", "C:\a" gives
  // "C:\", "a" gives ".").
  FilePath DirName() const;
  // The last component ("C:\a\b.txt" gives "b.txt").
  FilePath BaseName() const;
  // The extension with its dot, of the last component; empty when none.
  std::wstring Extension() const;
  FilePath RemoveExtension() const;
  // |extension| with or without its leading dot.
  FilePath ReplaceExtension(std::wstring_view extension) const;
  FilePath AddExtension(std::wstring_view extension) const;

  // Appends a relative component or path. An absolute |component| is a
  // programming error and is refused by returning an empty path.
  FilePath Append(std::wstring_view component) const;
  FilePath Append(const FilePath& component) const { return Append(component.value()); }
  FilePath AppendASCII(std::string_view component) const;

  // True when this path is a proper ancestor of |child| (exact text rules).
  bool IsParent(const FilePath& child) const;
  bool IsAbsolute() const;
  // True when a component is "..".
  bool ReferencesParent() const;
  // "C:\a\b" gives {"C:", "\", "a", "b"}; a relative path has no root pieces.
  std::vector<std::wstring> GetComponents() const;
  bool EndsWithSeparator() const;
  FilePath StripTrailingSeparators() const;
  FilePath AsEndingWithSeparator() const;
  // Every '/' turned into '\'.
  FilePath NormalizePathSeparators() const;

  // Ordinal comparison ignoring case, as the file system does.
  static int CompareIgnoreCase(std::wstring_view a, std::wstring_view b);
  static bool CompareEqualIgnoreCase(std::wstring_view a, std::wstring_view b) {
    return CompareIgnoreCase(a, b) == 0;
  }

  friend bool operator==(const FilePath& a, const FilePath& b) = default;
  friend auto operator<=>(const FilePath& a, const FilePath& b) = default;

 private:
  // Length of the "X:" or "\\server\share" prefix that no operation splits.
  size_t RootLength() const;

  std::wstring path_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_PATH_H_
