#include "base/files/contained_path.h"

#include <array>
#include <string>

#include "base/files/file_path.h"
#include "base/strings/string_util.h"

namespace base {
namespace {

constexpr std::wstring_view kForbiddenCharacters = L"<>:\"|?*";

// Names that Windows opens as devices in any folder, also with an extension.
constexpr std::array<std::wstring_view, 7> kDeviceNames = {L"con",    L"prn",    L"aux",    L"nul",
                                                           L"clock$", L"conin$", L"conout$"};
constexpr std::array<std::wstring_view, 2> kNumberedDeviceNames = {L"com", L"lpt"};
// Windows numbers these devices with the superscript digits too.
constexpr std::wstring_view kSuperscriptDeviceDigits = L"\u00b9\u00b2\u00b3";

bool IsDeviceDigit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || kSuperscriptDeviceDigits.find(c) != std::wstring_view::npos;
}

bool IsDeviceName(std::wstring_view component) {
  // "nul.txt" and "nul .txt" open the device as well.
  std::wstring_view stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  std::wstring lower = ToLowerASCII(stem);
  for (std::wstring_view device : kDeviceNames) {
    if (lower == device) return true;
  }
  for (std::wstring_view device : kNumberedDeviceNames) {
    if (lower.size() == device.size() + 1 && lower.starts_with(device) &&
        IsDeviceDigit(lower.back()))
      return true;
  }
  return false;
}

bool IsAcceptableComponent(std::wstring_view component) {
  // Windows drops trailing dots and blanks, so "..." and ".. " walk like "."
  // and "..", and "a." or "a " is the same file as "a": two names, one
  // content. An empty component joins two separators.
  if (component.empty() || component.back() == L'.' || component.back() == L' ') return false;
  for (wchar_t c : component) {
    if (c < L' ' || kForbiddenCharacters.find(c) != std::wstring_view::npos) return false;
  }
  return !IsDeviceName(component);
}

// Windows reads these beside a program it loads: a ".local" file or folder
// sends its library search there first, a ".manifest" chooses the libraries
// and the rights it runs with, a ".config" steers the runtime it hosts.
constexpr std::array<std::wstring_view, 3> kLoadingSteeringSuffixes = {L".local", L".manifest",
                                                                       L".config"};

std::wstring WithBackslashes(std::wstring_view path) {
  std::wstring text(path);
  for (wchar_t& c : text) {
    if (FilePath::IsSeparator(c)) c = L'\\';
  }
  return text;
}

}  // namespace

bool SteersLoadingOf(std::wstring_view name, std::wstring_view program) {
  const std::wstring steered = WithBackslashes(name);
  const std::wstring own = WithBackslashes(program);
  for (std::wstring_view suffix : kLoadingSteeringSuffixes) {
    // The name itself, or anything in a folder of that name.
    const size_t end = own.size() + suffix.size();
    if (steered.size() < end || (steered.size() > end && steered[end] != L'\\')) continue;
    const std::wstring_view start(steered);
    if (FilePath::CompareEqualIgnoreCase(start.substr(0, own.size()), own) &&
        FilePath::CompareEqualIgnoreCase(start.substr(own.size(), suffix.size()), suffix))
      return true;
  }
  return false;
}

bool IsContainedRelativePath(std::wstring_view relative, EmptyRelativePath empty) {
  if (relative.empty()) return empty == EmptyRelativePath::kAllow;
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < relative.size() && !FilePath::IsSeparator(relative[end])) ++end;
    if (!IsAcceptableComponent(relative.substr(start, end - start))) return false;
    if (end == relative.size()) return true;
    start = end + 1;
  }
}

}  // namespace base
