// Turns the text of a stored status file back into an InstallationStatus.
// One reader per file format; a reader may read several texts in turn and
// keeps only the explanation of its last failure. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_READER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_READER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class InstallationStatusReader {
 public:
  virtual ~InstallationStatusReader() = default;

  // |text| is the whole file. The result carries |source|; none when the
  // text is not a valid status, with the reason in GetLastError().
  virtual std::unique_ptr<InstallationStatus> Read(std::string_view text,
                                                   InstallationStatusSource source) = 0;

  // UTF-8; empty before any failure.
  virtual const std::string& GetLastError() const = 0;
};

// The largest status file read. A real one lists the few thousand files of
// one browser version and its registry keys in well under a megabyte: a file
// many times that size is damaged, and reading it whole could exhaust a
// 32-bit process before anything is logged.
inline constexpr size_t kMaxStatusFileSize = 8 * 1024 * 1024;

// Reads the status file |file| (JSON or legacy XML) whole into |text|.
// False, with |text| empty, for a file that cannot be read or that is
// larger than kMaxStatusFileSize (logged): such a file is damaged.
bool ReadStatusFileText(const base::FilePath& file, std::string* text);

// The reader for files of |source|; none for a source that is not read from a
// file, or whose format this build cannot read.
std::unique_ptr<InstallationStatusReader> CreateInstallationStatusReader(
    InstallationStatusSource source);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_READER_H_
