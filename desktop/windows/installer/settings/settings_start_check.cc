#include "desktop/windows/installer/settings/settings_start_check.h"

#include <string>

#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {

bool ValidateSettingsForStart(const Settings& settings) {
  if (settings.GetOperation() != InstallOperation::kNone) return true;
  std::string message = "Attempting to start installation with invalid settings";
  switch (settings.GetInvalidReason()) {
    case kInvalidInstallPath:
      return SetInstallerError(kResultInvalidPath, message + "\nThe path is invalid");
    case kNoInstallationToUninstall:
      return SetInstallerError(kResultUninstallFailed, message + "\nInstallation does not exist");
    case kNotEnoughDiskSpace: {
      const std::wstring drives =
          FormatDiskSpaceNeeded(settings.GetFolderDetails().GetLowSpaceVolumes());
      return SetInstallerError(kResultNotEnoughDiskSpace,
                               message + "\nNot enough disk space: " + base::WideToUTF8(drives),
                               drives);
    }
    case kSettingsValid:
      break;
  }
  // No operation and no reason: nothing can be started, and the callers
  // need a code that says so.
  return SetInstallerError(kResultFailed, message);
}

std::wstring FormatDiskSpaceNeeded(const std::vector<LowSpaceVolume>& volumes) {
  std::wstring text;
  for (const LowSpaceVolume& volume : volumes) {
    if (!text.empty()) text += L", ";
    text += l10n::GetLocalizedString(IDS_DRIVE_SPACE_NEEDED, volume.volume,
                                     std::to_wstring(volume.required_megabytes));
  }
  return text;
}

}  // namespace installer
