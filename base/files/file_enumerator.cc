#include "base/files/file_enumerator.h"

#include <shlwapi.h>

#include <utility>

#include "base/win/newer_windows_functions.h"

namespace base {

FileTime FileEnumerator::FileInfo::GetLastModifiedTime() const {
  return FileTimeFromFILETIME(find_data_.ftLastWriteTime);
}

FileEnumerator::FileEnumerator(const FilePath& root_path, bool recursive, int file_type,
                               std::wstring pattern)
    : recursive_(recursive), file_type_(file_type), pattern_(std::move(pattern)) {
  pending_dirs_.push_back(root_path.StripTrailingSeparators());
}

FileEnumerator::~FileEnumerator() = default;

FilePath FileEnumerator::Next() {
  while (Advance()) {
    std::wstring_view name = info_.find_data_.cFileName;
    if (name == L"." || name == L"..") continue;
    FilePath path = current_dir_.Append(name);
    if (recursive_ && info_.IsDirectory() && !info_.IsReparsePoint()) pending_dirs_.push_back(path);
    if (Matches()) return path;
  }
  return FilePath();
}

bool FileEnumerator::Advance() {
  if (find_.is_valid() && ::FindNextFileW(find_.get(), &info_.find_data_)) return true;
  find_.reset();
  while (!pending_dirs_.empty()) {
    current_dir_ = std::move(pending_dirs_.back());
    pending_dirs_.pop_back();
    // A folder that vanished or cannot be listed is passed over: the walk
    // reports what it can reach.
    find_.reset(win::FindFirstFileWithoutShortNames(current_dir_.Append(L"*").value().c_str(),
                                                    &info_.find_data_));
    if (find_.is_valid()) return true;
  }
  info_ = FileInfo();
  return false;
}

bool FileEnumerator::Matches() const {
  int type = info_.IsDirectory() ? DIRECTORIES : FILES;
  if (!(file_type_ & type)) return false;
  // PathMatchSpecW would treat ';' as a list of patterns; one pattern is
  // meant here, so the flag asks for exactly that.
  return pattern_ == L"*" ||
         win::PathMatchSpecExW(info_.find_data_.cFileName, pattern_.c_str(), PMSF_NORMAL) == S_OK;
}

}  // namespace base
