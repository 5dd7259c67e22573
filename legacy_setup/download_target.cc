#include "legacy_setup/download_target.h"

#include <windows.h>

#include "base/files/own_entry.h"

namespace legacy_setup {
namespace {

constexpr wchar_t kSuffix[] = L" xp";
constexpr wchar_t kExtension[] = L".exe";
// More candidates than any temporary folder holds by accident.
constexpr int kMaxNumber = 10000;

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::optional<std::wstring> DownloadTargetPath(const std::wstring& temp_folder,
                                               const std::wstring& host_path) {
  size_t slash = host_path.find_last_of(L"\\/");
  std::wstring base = host_path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.erase(dot);
  std::wstring stem = temp_folder + base + kSuffix;
  std::wstring candidate = stem + kExtension;
  for (int n = 1; Exists(candidate); ++n) {
    if (n > kMaxNumber) return std::nullopt;
    candidate = stem + L" (" + std::to_wstring(n) + L")" + kExtension;
  }
  return candidate;
}

void DownloadedFileHolder::Reset(std::wstring path) {
  pin_.reset();
  if (!path_.empty()) base::RemoveOwnEntry(path_);
  path_ = std::move(path);
}

bool DownloadedFileHolder::Pin() {
  pin_.reset(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return pin_.is_valid();
}

}  // namespace legacy_setup
