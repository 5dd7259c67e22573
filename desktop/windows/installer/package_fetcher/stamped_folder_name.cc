#include "desktop/windows/installer/package_fetcher/stamped_folder_name.h"

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"

namespace installer {
namespace {

SYSTEMTIME LocalTimeNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return now;
}

constexpr ULONGLONG kFileTimeUnitsPerSecond = 10'000'000;

// How many seconds a run moves its folder names on when another run took
// them: far more installers than that never start in one moment.
constexpr int kMaxFolderNameTries = 60;

}  // namespace

StampedFolderName::StampedFolderName(const base::FilePath& base_folder, std::wstring prefix)
    : StampedFolderName(base_folder, std::move(prefix), LocalTimeNow()) {}

StampedFolderName::StampedFolderName(const base::FilePath& base_folder, std::wstring prefix,
                                     const SYSTEMTIME& local_time)
    : base_folder_(base_folder), prefix_(std::move(prefix)), time_(local_time) {}

base::FilePath StampedFolderName::Path() const {
  return base_folder_.Append(prefix_ + base::StringPrintf(L"_%02d%02d%02d%02d%02d%02d", time_.wYear,
                                                          time_.wMonth, time_.wDay, time_.wHour,
                                                          time_.wMinute, time_.wSecond));
}

void StampedFolderName::MoveToNextSecond() {
  // Calendar arithmetic through the file-time form, which carries minutes,
  // days and years over by itself.
  FILETIME file_time;
  if (!::SystemTimeToFileTime(&time_, &file_time)) return;
  ULARGE_INTEGER value;
  value.LowPart = file_time.dwLowDateTime;
  value.HighPart = file_time.dwHighDateTime;
  value.QuadPart += kFileTimeUnitsPerSecond;
  file_time.dwLowDateTime = value.LowPart;
  file_time.dwHighDateTime = value.HighPart;
  ::FileTimeToSystemTime(&file_time, &time_);
}

base::FilePath StampedFolderName::CreateUnique(const std::wstring& suffix) {
  if (!base::CreateDirectory(base_folder_)) return base::FilePath();
  for (int tries = 0; tries < kMaxFolderNameTries; ++tries) {
    const base::FilePath folder(Path().value() + suffix);
    if (::CreateDirectoryW(folder.value().c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    VLOG(1) << "Folder " << folder.AsUTF8Unsafe() << " is taken";
    MoveToNextSecond();
  }
  return base::FilePath();
}

}  // namespace installer
