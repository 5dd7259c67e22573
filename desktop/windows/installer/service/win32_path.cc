#include "desktop/windows/installer/service/win32_path.h"

#include <windows.h>

#include "base/strings/string_util.h"

namespace installer {

namespace {

// CreateDirectory refuses a path that leaves no room for an 8.3 file name.
constexpr size_t kMaxDirectoryPathLength = 248;
constexpr size_t kMaxFilePathLength = MAX_PATH;
constexpr std::wstring_view kForbiddenPathCharacters = L"?\"<>*|:";
constexpr wchar_t kFirstPrintableCharacter = L' ';
constexpr std::wstring_view kPathSeparators = L"\\/";
// Names that open a device rather than a file, whatever extension follows.
constexpr std::wstring_view kReservedDeviceNames[] = {
    L"CON", L"AUX", L"PRN", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4", L"LPT1", L"LPT2", L"LPT3",
};

bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool HasDrivePrefix(std::wstring_view path) {
  return path.size() >= 2 && IsAsciiAlpha(path[0]) && path[1] == L':';
}

bool IsUncPath(std::wstring_view path) {
  return path.size() >= 2 && base::FilePath::IsSeparator(path[0]) &&
         base::FilePath::IsSeparator(path[1]);
}

// The position after "\\server\share\", or npos when the server or the share
// is missing or not closed by a separator.
size_t SkipUncRoot(std::wstring_view path) {
  size_t position = 2;
  for (int part = 0; part < 2; ++part) {
    const size_t end = path.find_first_of(kPathSeparators, position);
    if (end == std::wstring_view::npos || end == position) return std::wstring_view::npos;
    position = end + 1;
  }
  return position;
}

bool IsReservedDeviceName(std::wstring_view component) {
  const std::wstring_view stem = component.substr(0, component.find(L'.'));
  for (std::wstring_view name : kReservedDeviceNames) {
    if (base::EqualsCaseInsensitiveASCII(stem, name)) return true;
  }
  return false;
}

bool IsValidPathComponent(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c < kFirstPrintableCharacter || kForbiddenPathCharacters.find(c) != std::wstring_view::npos)
      return false;
  }
  if (component.front() == L' ' || component.back() == L' ' || component.back() == L'.')
    return false;
  return !IsReservedDeviceName(component);
}

}  // namespace

bool IsValidWin32Path(std::wstring_view path, bool is_directory) {
  const size_t limit = is_directory ? kMaxDirectoryPathLength : kMaxFilePathLength;
  if (path.empty() || path.size() >= limit) return false;

  size_t position = 0;
  if (HasDrivePrefix(path)) {
    position = 2;
  } else if (IsUncPath(path)) {
    position = SkipUncRoot(path);
    if (position == std::wstring_view::npos) return false;
  }
  while (position < path.size()) {
    if (base::FilePath::IsSeparator(path[position])) {
      ++position;
      continue;
    }
    size_t end = path.find_first_of(kPathSeparators, position);
    if (end == std::wstring_view::npos) end = path.size();
    if (!IsValidPathComponent(path.substr(position, end - position))) return false;
    position = end;
  }
  return true;
}

bool IsParentFolderIgnoringCase(const base::FilePath& folder, const base::FilePath& path) {
  return base::FilePath(base::ToLowerASCII(folder.value()))
      .IsParent(base::FilePath(base::ToLowerASCII(path.value())));
}

}  // namespace installer
