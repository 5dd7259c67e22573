#include "desktop/windows/installer/console_help.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "base/features/feature_switches.h"
#include "base/strings/string_util.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/installer_features.h"
#include "desktop/windows/installer/installer_names.h"
#include "desktop/windows/installer/installer_switches.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace installer {
namespace {

// The host is a windowed program: help needs a console of its own.
bool AttachStandardOutputToConsole() {
  AllocConsole();
  FILE* console = nullptr;
  if (_wfreopen_s(&console, L"CONOUT$", L"w", stdout) != 0 || !console) return false;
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

}  // namespace

void PrintCommandLineHelp() {
  if (!AttachStandardOutputToConsole()) return;
  std::printf("%s Installer %s %s\n\n", branding::GetProductName().c_str(),
              branding::GetFullVersion().c_str(), branding::GetStreamName().c_str());
  std::printf("The following command line parameters affect the behavior of the installer:\n");
  PrintSwitches();
  PrintLanguages();
  PrintFeatures();
  std::system("PAUSE");
}

}  // namespace installer
