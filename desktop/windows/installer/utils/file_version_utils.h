// The version of an installer executable that this build did not make: read
// from its version resource, or by running it with the version probes and
// reading what it prints. Running programs is serialised by the process
// launch lock. Any thread; failures leave their reason in the calling
// thread's error record.
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_FILE_VERSION_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_FILE_VERSION_UTILS_H_

#include <windows.h>

#include <memory>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/version.h"

namespace installer {

// The build and patch components (2830.34 of 51.0.2830.34) of a version with
// 4 or 5 components; false for any other.
bool ToInternalVersion(const base::Version& version, base::Version* internal);

class AppOutputGetter {
 public:
  virtual ~AppOutputGetter() = default;
  // Runs |command_line| under the launch lock and collects what it prints.
  virtual bool GetOutput(const base::CommandLine& command_line, std::string* output);
};

class FileVersionUtils {
 public:
  virtual ~FileVersionUtils() = default;
  // |stream| may be null when the stream is not wanted.
  virtual bool GetVersionFromFile(const base::FilePath& file, base::Version* version,
                                  base::Version* internal, std::string* stream) = 0;
  virtual bool GetVersionFromExe(const base::FilePath& executable, base::Version* version,
                                 base::Version* internal, std::string* stream) = 0;
};

class FileVersionUtilsImpl : public FileVersionUtils {
 public:
  FileVersionUtilsImpl();
  explicit FileVersionUtilsImpl(std::unique_ptr<AppOutputGetter> output_getter);
  ~FileVersionUtilsImpl() override;

  bool GetVersionFromFile(const base::FilePath& file, base::Version* version,
                          base::Version* internal, std::string* stream) override;
  bool GetVersionFromExe(const base::FilePath& executable, base::Version* version,
                         base::Version* internal, std::string* stream) override;

 private:
  std::unique_ptr<AppOutputGetter> output_getter_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_FILE_VERSION_UTILS_H_
