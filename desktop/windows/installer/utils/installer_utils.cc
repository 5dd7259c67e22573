#include "desktop/windows/installer/utils/installer_utils.h"

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/product_names.h"

namespace installer {

namespace {
bool IsFile(const base::FilePath& path) {
  return base::PathExists(path) && !base::DirectoryExists(path);
}

class InstallerUtilsImpl : public InstallerUtils {
 public:
  bool IsRunningInsidePackage() override {
    base::FilePath exe_path;
    if (!base::PathService::Get(base::FILE_EXE, &exe_path)) return false;
    return IsExecutableInsidePackage(
        exe_path, base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kUninstall));
  }

  bool ReadFilesList(const base::FilePath& path, std::vector<std::string>* entries) override {
    VLOG(1) << "Reading files list : " << path.BaseName();
    std::string text;
    if (!base::ReadFileToString(path, &text))
      return SetInstallerError(kResultFailed, "Cannot read files list to string");
    // A carriage return and a line feed each end a line on their own.
    std::vector<std::string> lines = base::SplitString(
        text, "\r\n", base::WhitespaceHandling::kKeep, base::SplitResult::kNonEmpty);
    entries->insert(entries->begin(), lines.begin(), lines.end());
    return true;
  }
};

}  // namespace

InstallerUtils* GetInstallerUtils() {
  static InstallerUtils* const utils = new InstallerUtilsImpl();
  return utils;
}

bool IsExecutableInsidePackage(const base::FilePath& exe_path, bool uninstall) {
  const base::FilePath folder = exe_path.DirName();
  const bool has_browser = IsFile(folder.AppendASCII(GetBrowserExeName()));
  if (uninstall) {
    LOG_IF(ERROR, !has_browser) << "Requested to uninstall, but we are not in a valid "
                                   "installation folder";
    return has_browser;
  }
  // The name is compared exactly: the unpacker writes it, so any other
  // spelling is a copy that a user made, not a package.
  return has_browser && IsFile(folder.Append(kFilesListFileName)) &&
         exe_path.BaseName().value() == kSetupFileName;
}

}  // namespace installer
