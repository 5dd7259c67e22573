// Where the downloaded installer is kept, and the owner that removes it.
// Pump thread.
#ifndef LEGACY_SETUP_DOWNLOAD_TARGET_H_
#define LEGACY_SETUP_DOWNLOAD_TARGET_H_

#include <optional>
#include <string>

#include "common_win32/scoped_win32.h"

namespace legacy_setup {

// |temp_folder| (ending in a backslash) + the host's file name without its
// folder and last extension + " xp.exe", or " xp (N).exe" with the smallest
// N that names no existing file.
std::optional<std::wstring> DownloadTargetPath(const std::wstring& temp_folder,
                                               const std::wstring& host_path);

// Holds the downloaded file from its creation to the end of the run and
// deletes it then. Between the download and the end it can pin the file
// against writers, so that what runs is what was checked.
class DownloadedFileHolder {
 public:
  DownloadedFileHolder() = default;
  DownloadedFileHolder(const DownloadedFileHolder&) = delete;
  DownloadedFileHolder& operator=(const DownloadedFileHolder&) = delete;
  ~DownloadedFileHolder() { Reset(std::wstring()); }

  // Deletes the file held so far, if any, and holds |path|.
  void Reset(std::wstring path);
  const std::wstring& path() const { return path_; }

  // Opens the file so that nobody can change, rename or delete it while it
  // is held; reading and running it stay possible.
  bool Pin();

 private:
  std::wstring path_;
  base::win::ScopedFileHandle pin_;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_DOWNLOAD_TARGET_H_
