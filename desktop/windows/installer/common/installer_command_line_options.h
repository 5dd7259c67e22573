// What the process command line says about the package, the session, the
// tracking data and the mode of this run, and how those travel onto the
// command line of a child installer process. One process-wide instance,
// created on the main thread at start-up; afterwards any thread may read it.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_COMMAND_LINE_OPTIONS_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_COMMAND_LINE_OPTIONS_H_

#include <memory>
#include <mutex>
#include <string>

#include "base/files/file_path.h"

namespace base {
class CommandLine;
}

namespace installer {

class TrackingBlob;

class InstallerCommandLineOptions {
 public:
  // Reads |command_line|, which must outlive the options, into |tracking|.
  InstallerCommandLineOptions(std::unique_ptr<TrackingBlob> tracking,
                              const base::CommandLine* command_line);
  InstallerCommandLineOptions(const InstallerCommandLineOptions&) = delete;
  InstallerCommandLineOptions& operator=(const InstallerCommandLineOptions&) = delete;
  ~InstallerCommandLineOptions();

  // The instance for the process command line, created on first use.
  static InstallerCommandLineOptions* GetInstance();

  // Writes the package folder (or its prefix), the session, the tracking data
  // and the mode onto |command_line|.
  void AppendSwitches(base::CommandLine* command_line) const;

  // The package folder. When only a prefix is known, the first folder named
  // "<prefix>*" that holds a "ready" entry, remembered once found; empty
  // while there is none.
  base::FilePath GetPackageDir();
  // The package folder as given or set, without a search.
  base::FilePath GetStoredPackageDir() const;
  base::FilePath GetPackageDirPrefix() const;
  // The controllers decide where the package goes.
  void SetPackageDir(const base::FilePath& package_dir);
  void SetPackageDirPrefix(const base::FilePath& prefix);

  // Identifies one installer session across all its processes.
  const std::string& GetSessionGuid() const { return session_guid_; }

  bool IsAutoupdate() const;
  bool IsSilent() const;
  bool IsUninstall() const;
  bool IsInsidePackage() const { return inside_package_; }
  bool IsNotInsidePackage() const { return !inside_package_; }
  // A front end always hands its package on; a backend only one it was given
  // explicitly, not the folder it merely runs from or waits for.
  bool ForwardsPackageDir() const;
  bool IsFixDownloadableResources() const;

  TrackingBlob* GetTrackingDataStore() { return tracking_.get(); }

 private:
  void ReadPackageSwitches();
  void ReadTrackingSwitches();

  const std::unique_ptr<TrackingBlob> tracking_;
  const base::CommandLine* const command_line_;
  const bool backend_;
  bool inside_package_ = false;
  std::string session_guid_;

  // The package folder may be found or set on another thread than it is read.
  mutable std::mutex package_lock_;
  base::FilePath package_dir_;
  base::FilePath package_dir_prefix_;
};

bool IsAutoupdate();
bool IsSilent();
bool IsUninstall();
TrackingBlob* GetTrackingDataStore();

// Passes this run's crash reporter on to a child installer process.
void AppendCrashReporterPid(base::CommandLine* command_line);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_COMMAND_LINE_OPTIONS_H_
