#include "base/files/file_path.h"

#include <windows.h>

#include "base/strings/utf_string_conversions.h"
#include "base/win/newer_windows_functions.h"

namespace base {
namespace {

bool HasDriveLetter(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'a' && path[0] <= L'z') || (path[0] >= L'A' && path[0] <= L'Z'));
}

}  // namespace

FilePath FilePath::FromUTF8Unsafe(std::string_view utf8) { return FilePath(UTF8ToWide(utf8)); }

std::string FilePath::AsUTF8Unsafe() const { return WideToUTF8(path_); }

size_t FilePath::RootLength() const {
  if (HasDriveLetter(path_)) return 2;
  if (path_.size() >= 2 && IsSeparator(path_[0]) && IsSeparator(path_[1])) {
    // "\\server\share" is one unit, like a drive letter.
    size_t server_end = path_.find_first_of(L"\\/", 2);
    if (server_end == std::wstring::npos) return path_.size();
    size_t share_end = path_.find_first_of(L"\\/", server_end + 1);
    return share_end == std::wstring::npos ? path_.size() : share_end;
  }
  return 0;
}

FilePath FilePath::StripTrailingSeparators() const {
  size_t root = RootLength();
  size_t end = path_.size();
  // Keep one separator right after the root ("C:\" stays "C:\").
  size_t keep = root + ((root < path_.size() && IsSeparator(path_[root])) ? 1 : 0);
  while (end > keep && IsSeparator(path_[end - 1])) --end;
  return FilePath(std::wstring_view(path_).substr(0, end));
}

FilePath FilePath::DirName() const {
  FilePath stripped = StripTrailingSeparators();
  const std::wstring& p = stripped.path_;
  size_t root = stripped.RootLength();
  size_t last = p.find_last_of(L"\\/");
  if (last == std::wstring::npos || last < root) {
    if (root) return FilePath(std::wstring_view(p).substr(0, root));
    return FilePath(L".");
  }
  if (last == root)  // "C:\a" gives "C:\".
    return FilePath(std::wstring_view(p).substr(0, root + 1));
  FilePath dir(std::wstring_view(p).substr(0, last));
  return dir.StripTrailingSeparators();
}

FilePath FilePath::BaseName() const {
  FilePath stripped = StripTrailingSeparators();
  const std::wstring& p = stripped.path_;
  size_t root = stripped.RootLength();
  size_t last = p.find_last_of(L"\\/");
  size_t start = (last == std::wstring::npos || last < root) ? root : last + 1;
  if (start >= p.size()) return stripped;
  return FilePath(std::wstring_view(p).substr(start));
}

std::wstring FilePath::Extension() const {
  std::wstring base = BaseName().value();
  if (base == L"." || base == L"..") return {};
  size_t dot = base.rfind(kExtensionSeparator);
  if (dot == std::wstring::npos || dot == 0) return {};
  return base.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  std::wstring extension = Extension();
  if (extension.empty()) return *this;
  FilePath stripped = StripTrailingSeparators();
  return FilePath(
      std::wstring_view(stripped.path_).substr(0, stripped.path_.size() - extension.size()));
}

FilePath FilePath::AddExtension(std::wstring_view extension) const {
  if (extension.empty()) return *this;
  std::wstring result = StripTrailingSeparators().path_;
  if (extension.front() != kExtensionSeparator) result.push_back(kExtensionSeparator);
  result.append(extension);
  return FilePath(result);
}

FilePath FilePath::ReplaceExtension(std::wstring_view extension) const {
  return RemoveExtension().AddExtension(extension);
}

FilePath FilePath::Append(std::wstring_view component) const {
  FilePath appended(component);
  if (appended.IsAbsolute() || appended.RootLength() > 0) return FilePath();
  while (!component.empty() && IsSeparator(component.front())) component.remove_prefix(1);
  if (path_.empty() || path_ == L".") return FilePath(component);
  std::wstring result = path_;
  if (!component.empty() && !IsSeparator(result.back()) &&
      !(result.size() == 2 && HasDriveLetter(result)))
    result.push_back(kSeparator);
  result.append(component);
  return FilePath(result);
}

FilePath FilePath::AppendASCII(std::string_view component) const {
  return Append(ASCIIToWide(component));
}

bool FilePath::IsAbsolute() const {
  if (HasDriveLetter(path_)) return path_.size() >= 3 && IsSeparator(path_[2]);
  return path_.size() >= 2 && IsSeparator(path_[0]) && IsSeparator(path_[1]);
}

std::vector<std::wstring> FilePath::GetComponents() const {
  std::vector<std::wstring> components;
  size_t root = RootLength();
  size_t pos = 0;
  if (root) {
    components.push_back(path_.substr(0, root));
    pos = root;
  }
  if (pos < path_.size() && IsSeparator(path_[pos])) {
    components.push_back(L"\\");
    while (pos < path_.size() && IsSeparator(path_[pos])) ++pos;
  }
  while (pos < path_.size()) {
    size_t end = path_.find_first_of(L"\\/", pos);
    if (end == std::wstring::npos) end = path_.size();
    if (end > pos) components.push_back(path_.substr(pos, end - pos));
    pos = end + 1;
  }
  return components;
}

bool FilePath::ReferencesParent() const {
  for (const auto& component : GetComponents()) {
    if (component == L"..") return true;
  }
  return false;
}

bool FilePath::IsParent(const FilePath& child) const {
  std::vector<std::wstring> parent_parts = GetComponents();
  std::vector<std::wstring> child_parts = child.GetComponents();
  if (parent_parts.size() >= child_parts.size()) return false;
  for (size_t i = 0; i < parent_parts.size(); ++i) {
    if (parent_parts[i] != child_parts[i]) return false;
  }
  return true;
}

bool FilePath::EndsWithSeparator() const { return !path_.empty() && IsSeparator(path_.back()); }

FilePath FilePath::AsEndingWithSeparator() const {
  if (path_.empty() || EndsWithSeparator()) return *this;
  return FilePath(path_ + kSeparator);
}

FilePath FilePath::NormalizePathSeparators() const {
  std::wstring result = path_;
  for (auto& c : result) {
    if (c == L'/') c = kSeparator;
  }
  return FilePath(result);
}

int FilePath::CompareIgnoreCase(std::wstring_view a, std::wstring_view b) {
  int result = win::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), TRUE);
  return result - CSTR_EQUAL;
}

}  // namespace base
