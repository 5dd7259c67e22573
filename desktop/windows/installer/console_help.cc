#include "desktop/windows/installer/console_help.h"

#include <windows.h>

#include <cstdio>

#include "base/features/feature_switches.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_handle.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/result/installer_names.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace installer {
namespace {

// The host is a windowed program: help needs a console of its own.
bool AttachStandardOutputToConsole() {
  AllocConsole();
  if (!_wfreopen(L"CONOUT$", L"w", stdout)) return false;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return true;
}

void PrintSwitches() {
  for (const switches::HelpSwitch& row : switches::kHelpSwitches) {
    std::printf("  %s", row.name);
    if (row.value) std::printf("=%s", row.value);
    std::printf("\n    %s\n", FormatWithProductName(row.description, false).c_str());
    if (row.default_value)
      std::printf("    Default value: %s\n",
                  FormatWithProductName(row.default_value, false).c_str());
  }
}

void PrintLanguages() {
  std::printf("\nLanguages available for the %s option:\n", switches::kLanguage);
  std::wstring languages = base::JoinString(l10n::GetL10nHandler().GetAvailableLanguages(), L", ");
  std::printf("%S\n", languages.c_str());
}

void PrintFeatures() {
  std::printf("\nFeatures available through command-line switches:\n");
  for (const FeatureDefinition& feature : GetInstallerFeatures()) {
    std::printf("\t--%s [Enabled by default: %s]\n", base::FeatureSwitchName(feature.name).c_str(),
                IsFeatureEnabledByDefault(feature) ? "true" : "false");
  }
}

// Waits for a key in the console, as the shell's PAUSE does, without starting
// a shell: which one would start is whatever COMSPEC names.
void WaitForKey() {
  std::printf("Press any key to continue . . . ");
  base::win::ScopedFileHandle input(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
  if (!input.is_valid()) return;
  // Only a key pressed from now on counts.
  ::FlushConsoleInputBuffer(input.get());
  INPUT_RECORD record;
  DWORD read = 0;
  while (::ReadConsoleInputW(input.get(), &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  std::printf("\n");
}

}  // namespace

void PrintCommandLineHelp() {
  if (!AttachStandardOutputToConsole()) return;
  std::printf("%s Installer %s %s\n\n", branding::GetProductName().c_str(),
              branding::GetFullVersion().c_str(), branding::GetStreamName().c_str());
  std::printf("The following command line parameters affect the behavior of the installer:\n");
  PrintSwitches();
  PrintLanguages();
  PrintFeatures();
  WaitForKey();
}

}  // namespace installer
