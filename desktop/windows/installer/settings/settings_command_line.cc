// The settings and the command line: the switches this process was given,
// and the backend's command line that carries the settings to it.
#include <cwctype>
#include <string>

#include "base/command_line.h"
#include "base/features/feature_switches.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/settings/settings_flag_switches.h"
#include "desktop/windows/installer/settings/settings_impl.h"

namespace installer {

namespace {

// Forwarded with their values as given; they have no flag and no row in kFlagSwitches.
constexpr const char* kImportSwitches[] = {
    switches::kImportBookmarks,
    switches::kImportSession,
    switches::kImportTopSitesToQuickTiles,
};

// Writes the rows of one |line| in table order. An upgrade skips the fresh_only rows (single
// profile, copy only, all users), and a copy skips the rows that touch the system, so for a fresh
// copy kAfterFolder yields just the single profile and copy only switches.
void AppendFlagSwitches(const FlagBits& flags, BackendLine line, bool fresh,
                        base::CommandLine* backend) {
  for (const FlagSwitch& row : kFlagSwitches) {
    if (row.line != line || (row.fresh_only && !fresh) ||
        (row.touches_system && flags[SettingsImpl::kCopyOnly]))
      continue;
    backend->AppendSwitchASCII(row.name, OneOrZero(flags[row.flag]));
  }
}

}  // namespace

bool ParseBoolSwitchValue(const std::wstring& value) {
  // Only the two words are matched against this, and they must be the whole value: "yes " with a
  // trailing blank falls through to the number test and is false.
  std::string lower = base::ToLowerASCII(base::WideToUTF8(value));
  if (lower == "yes" || lower == "true") return true;
  // As the C run time reads a number: blanks, a sign, then digits.
  size_t i = 0;
  while (i < value.size() && std::iswspace(value[i])) ++i;
  // One sign at most is skipped, and it does not affect the result: "-5" is true and "-0" is
  // false.
  if (i < value.size() && (value[i] == L'+' || value[i] == L'-')) ++i;
  for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
    // No number is built, so a long value cannot overflow. "007" is true at its third digit, while
    // "0x1" stops at the x after a single 0 and is false.
    if (value[i] != L'0') return true;
  }
  return false;
}

// Sets no defaults: the other flags are filled by ReadFlagsFromCommandLine once the folder turns
// out to hold an installation, and SetDefaultFlags carries the profile choice across that.
void SettingsImpl::ReadUninstallSwitches() {
  for (const FlagSwitch& row : kFlagSwitches) {
    if (row.line == BackendLine::kUninstall) ReadFlagSwitch(row);
  }
  // A process started with the line from ToCommandLine has kBackend and skips the count.
  if (!HasSwitch(switches::kBackend)) CountStreamInstallations();
}

// Leaves the flag alone when neither the switch nor its fallback is given, so the caller must have
// put a default there first. The main name wins when both are present, and a presence_only switch
// turns its flag on even with the value "0".
void SettingsImpl::ReadFlagSwitch(const FlagSwitch& row) {
  const char* name = row.fallback && !HasSwitch(row.name) ? row.fallback : row.name;
  if (!HasSwitch(name)) return;
  TakeFlagValue(
      row, row.presence_only || ParseBoolSwitchValue(command_line_.GetSwitchValueNative(name)));
}

// Starts from the defaults on every call, so choices adopted from an earlier folder's installation
// are dropped and only this process's switches count again.
void SettingsImpl::ReadFlagsFromCommandLine() {
  if (!modifiable_) return;
  VLOG(1) << "Settings from command line";
  SetDefaultFlags();
  // A copy decides which of the other switches count. Only a copy changes
  // the defaults here: turning every shortcut on, as leaving a copy does,
  // would add Quick Launch where Windows has none.
  ReadFlagSwitch(FlagSwitchOf(kCopyOnly));
  if (GetCopyOnly()) {
    SetCopyOnlyFlags(true);
    // Only a default for copies: it is set before the loop, so a single profile switch can still
    // turn it off.
    flags_[kSingleProfile] = true;
  }
  for (const FlagSwitch& row : kFlagSwitches) {
    // In a copy the system rows are passed over, so a desktop shortcut switch of "1" cannot turn
    // back on what SetCopyOnlyFlags has just cleared.
    if (row.flag == kCopyOnly || row.line == BackendLine::kUninstall ||
        (row.touches_system && GetCopyOnly()))
      continue;
    ReadFlagSwitch(row);
  }
  if (HasSwitch(switches::kProfileFolder))
    profile_folder_ = command_line_.GetSwitchValuePath(switches::kProfileFolder);
  LogFlags();
}

void SettingsImpl::CopyImportSwitches(base::CommandLine* command_line) const {
  for (const char* name : kImportSwitches) {
    if (HasSwitch(name))
      command_line->AppendSwitchNative(name, command_line_.GetSwitchValueNative(name));
  }
}

// The switches up to the operation are passed on for every operation. What follows depends on
// operation_, so this is meaningful only once the folder's details have arrived and chosen one.
base::CommandLine SettingsImpl::ToCommandLine(bool no_launch) const {
  base::CommandLine backend(base::CommandLine::NO_PROGRAM);
  backend.AppendSwitch(switches::kBackend);
  if (HasSwitch(switches::kInitialPid))
    backend.AppendSwitchNative(switches::kInitialPid,
                               command_line_.GetSwitchValueNative(switches::kInitialPid));
  if (HasSwitch(switches::kTempFolder))
    backend.AppendSwitchPath(switches::kTempFolder,
                             command_line_.GetSwitchValuePath(switches::kTempFolder));
  if (HasSwitch(switches::kComponents))
    backend.AppendSwitchASCII(switches::kComponents,
                              command_line_.GetSwitchValueASCII(switches::kComponents));
  if (HasSwitch("v")) backend.AppendSwitchNative("v", command_line_.GetSwitchValueNative("v"));

  switch (operation_) {
    case InstallOperation::kInstall:
    case InstallOperation::kUpgrade: {
      const bool fresh = operation_ == InstallOperation::kInstall;
      // A copy of the flags, so that |no_launch| affects this one line and the settings keep the
      // user's choice.
      FlagBits written = flags_;
      if (no_launch) written[kLaunchTarna] = false;
      backend.AppendSwitch(switches::kInstall);
      AppendFlagSwitches(written, BackendLine::kBeforeFolder, fresh, &backend);
      // This is the folder of the last details that arrived; a folder whose fetch is still running
      // is not in the line yet.
      backend.AppendSwitchPath(switches::kInstallFolder, GetInstallFolder());
      backend.AppendSwitchPath(switches::kProfileFolder, profile_folder_);
      if (!language_.empty()) backend.AppendSwitchNative(switches::kLanguage, language_);
      AppendFlagSwitches(written, BackendLine::kAfterFolder, fresh, &backend);
      if (HasSwitch(switches::kServerTrackingData))
        backend.AppendSwitchPath(switches::kServerTrackingData,
                                 command_line_.GetSwitchValuePath(switches::kServerTrackingData));
      base::AppendFeatureSwitches(&backend);
      CopyImportSwitches(&backend);
      break;
    }
    case InstallOperation::kUninstall:
      backend.AppendSwitch(switches::kUninstall);
      AppendFlagSwitches(flags_, BackendLine::kUninstall, /*fresh=*/false, &backend);
      break;
    case InstallOperation::kFixDownloadableResources:
      backend.AppendSwitchPath(switches::kInstallFolder, GetInstallFolder());
      // Written directly and not through AppendFlagSwitches, which would tie the switch to a fresh
      // installation that is not a copy.
      backend.AppendSwitchASCII(FlagSwitchOf(kAllUsers).name, OneOrZero(GetAllUsers()));
      break;
    // These add nothing, so the backend gets the common switches alone.
    case InstallOperation::kNone:
    case InstallOperation::kRegisterProtocolHandlers:
      break;
  }
  VLOG(1) << "Settings as command line: " << backend.GetCommandLineExcerpt();
  return backend;
}

}  // namespace installer
