#include "desktop/windows/installer/package_fetcher/download_service.h"

#include "base/command_line.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/common/installer_switches.h"

namespace installer {
namespace {

constexpr wchar_t kLocalHosts[][10] = {L"localhost", L"127.0.0.1"};
constexpr wchar_t kLocalPrefDefaultOverridesServer[] = L"http://localhost:3001";

constexpr int kArchitectureX64 = 1;

}  // namespace

std::vector<std::wstring> GetDownloadServiceHosts() {
  std::vector<std::wstring> hosts = branding::GetMakerHosts();
  hosts.insert(hosts.end(), std::begin(kLocalHosts), std::end(kLocalHosts));
  return hosts;
}

std::wstring BuildDownloadUrlRequestUrl(const base::CommandLine& command_line, int architecture,
                                        const std::vector<std::string>& needed) {
  std::wstring url;
  if (!command_line.GetSwitchValueNative(switches::kInternalPackageServer).empty()) {
    url = command_line.GetSwitchValueNative(switches::kInternalPackageServer);
  } else {
    url = command_line.HasSwitch(switches::kInternalPackageServer)
              ? branding::kStagingDownloadServiceUrl
              : base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("autoupdate"));
    // Stream names are ASCII.
    url += L"v2/netinstaller/" + base::ASCIIToWide(branding::GetBuildInfo().GetStream());
    if (architecture == kArchitectureX64) url += L"/windows/x64/";
  }
  if (!needed.empty()) {
    url += url.find(L'?') == std::wstring::npos ? L"?" : L"&";
    url += L"additional_files=";
    for (size_t i = 0; i < needed.size(); ++i) {
      if (i) url += L",";
      url += base::UTF8ToWide(needed[i]);
    }
  }
  return url;
}

std::wstring BuildPrefDefaultOverridesUrl(const base::CommandLine& command_line) {
  if (command_line.HasSwitch(switches::kLocalPrefDefaultOverridesServer)) {
    const std::wstring value =
        command_line.GetSwitchValueNative(switches::kLocalPrefDefaultOverridesServer);
    return value.empty() ? kLocalPrefDefaultOverridesServer : value;
  }
  std::wstring url = base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("autoupdate"));
  url += L"api/prefs/?product=" + base::UTF8ToWide(branding::GetProductName()) + L"&version=" +
         base::UTF8ToWide(branding::GetProductVersion());
  return url;
}

}  // namespace installer
