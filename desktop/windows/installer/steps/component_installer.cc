#include "desktop/windows/installer/steps/component_installer.h"

#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/installation_file_names.h"

namespace installer {
namespace {

const char* Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

bool IsValidComponentName(const std::string& name) {
  const std::wstring wide = base::UTF8ToWide(name);
  return base::IsContainedRelativePath(wide) && wide.find_first_of(L"\\/") == std::wstring::npos;
}

base::FilePath GetComponentInstallerPath(const base::FilePath& folder, const std::string& name) {
  const std::wstring wide_name = base::UTF8ToWide(name);
  const base::FilePath installer = folder.Append(wide_name + kComponentInstallerSuffix);
  if (wide_name == kSuiteComponentName && !base::PathExists(installer))
    return folder.Append(kCompanionInstallerFileName);
  return installer;
}

std::optional<base::FilePath> GetComponentFolder(const base::FilePath& installation_folder,
                                                 const std::string& name) {
  if (!IsValidComponentName(name)) return std::nullopt;
  return installation_folder.Append(base::UTF8ToWide(name));
}

base::CommandLine MakeComponentInstallCommandLine(const base::FilePath& installer,
                                                  const base::FilePath& component_folder,
                                                  bool copy_only, bool all_users) {
  base::CommandLine command_line(installer);
  command_line.AppendSwitchPath(switches::kInstallFolder, component_folder);
  command_line.AppendSwitchASCII(switches::kCopyOnly, Flag(copy_only));
  command_line.AppendSwitchASCII(switches::kAllUsers, Flag(all_users));
  return command_line;
}

base::CommandLine MakeComponentUninstallCommandLine(const base::FilePath& installer, bool copy_only,
                                                    bool all_users) {
  base::CommandLine command_line(installer);
  command_line.AppendSwitch(switches::kUninstall);
  command_line.AppendSwitchASCII(switches::kCopyOnly, Flag(copy_only));
  command_line.AppendSwitchASCII(switches::kAllUsers, Flag(all_users));
  return command_line;
}

}  // namespace installer
